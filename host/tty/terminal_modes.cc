/*
 * Builds the escape strings from the flags alone and writes nothing itself. End() goes by the
 * flags as they are when it is called, so a flag set after Start() needs its own sequence sent by
 * the caller.
 */
#include "host/tty/terminal_modes.h"

namespace lapscope {
namespace {

constexpr std::string_view kAltModeOn = "\x1b[?1036h";
constexpr std::string_view kAltModeOff = "\x1b[?1036l";
constexpr std::string_view kKeypadTransmitOn = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadTransmitOff = "\x1b[?1l\x1b>";
constexpr std::string_view kKeyboardProtocolPop = "\x1b[<u";
constexpr std::string_view kCursorColourDefault = "\x1b]112\x1b\\";

}  // namespace

std::string TerminalModes::Start() const {
  std::string bytes;
  if (keyboard) {
    bytes += kAltModeOn;
    bytes += kKeypadTransmitOn;
  }
  if (keyboard_protocol) bytes += kKeyboardProtocolPush;
  if (cursor_colour) bytes += kCursorColourGrey;
  return bytes;
}

std::string TerminalModes::End() const {
  std::string bytes;
  if (keyboard) {
    bytes += kAltModeOff;
    bytes += kKeypadTransmitOff;
  }
  // The terminal stacks these flags, so each push needs one pop.
  if (keyboard_protocol) bytes += kKeyboardProtocolPop;
  if (cursor_colour) {
    // The told text goes back unparsed: "#00ff00" gives OSC 12 ; #00ff00 ST.
    if (start_colour) {
      bytes += "\x1b]12;" + *start_colour + "\x1b\\";
    } else {
      bytes += kCursorColourDefault;
    }
  }
  return bytes;
}

}  // namespace lapscope
