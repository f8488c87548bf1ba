#include "host/tty/terminal_modes.h"

namespace lapscope {
namespace {

constexpr std::string_view kAltModeOn = "\x1b[?1036h";
constexpr std::string_view kAltModeOff = "\x1b[?1036l";
constexpr std::string_view kKeypadTransmitOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadTransmitOff = "\x1b[?1l\x1b>";
constexpr std::string_view kKeyboardProtocolPush = "\x1b[>1u";
constexpr std::string_view kKeyboardProtocolPop = "\x1b[<u";
constexpr std::string_view kCursorColourGrey = "\x1b]12;rgb:aaaa/aaaa/aaaa\a";
constexpr std::string_view kCursorColourDefault = "\x1b]112\a";

}  // namespace

std::string TerminalModes::Start() {
  std::string bytes;
  if (keyboard) {
    bytes += kAltModeOn;
    bytes += kKeypadTransmitOn;
  }
  bytes += Push();
  if (cursor_colour) bytes += kCursorColourGrey;
  if (start_foreground) bytes += kForegroundGrey;
  return bytes;
}

std::string TerminalModes::Push() {
  if (!keyboard_protocol || protocol_pushed) return {};
  protocol_pushed = true;
  return std::string(kKeyboardProtocolPush);
}

std::string TerminalModes::EndSequence() const {
  std::string bytes;
  if (keyboard) {
    bytes += start_alt_mode.value_or(false) ? kAltModeOn : kAltModeOff;
    bytes += kKeypadTransmitOff;
  }
  if (protocol_pushed) bytes += kKeyboardProtocolPop;
  if (cursor_colour) {
    if (start_colour) {
      bytes += "\x1b]12;" + *start_colour + "\a";
    } else {
      bytes += kCursorColourDefault;
    }
  }
  if (start_foreground) bytes += "\x1b]10;" + *start_foreground + "\a";
  return bytes;
}

std::string TerminalModes::End() {
  std::string bytes = EndSequence();
  protocol_pushed = false;
  return bytes;
}

}  // namespace lapscope
