#pragma once
// The modes that the program sets on the terminal while it runs, besides
// the screen's own (renderer.h), and the sequences that give them back in
// every restore path: the orderly end, the fatal signal's reset, the stop.
//
//   Keyboard       CSI ? 1036 h / l   xterm: Alt sends an ESC prefix
//                  CSI ? 1 h ESC =    keypad transmit mode (terminfo's smkx):
//                  CSI ? 1 l ESC >    st then sends Insert and Delete as
//                                     CSI 2 ~ and CSI 3 ~, not CSI 4 h and
//                                     the Linux console's Pause, CSI P
//   Keyboard       CSI > 1 u          the keyboard protocol's flag 1 pushed,
//   protocol       CSI < u            and popped (only where the start
//                                     query's CSI ? u was answered)
//   Cursor colour  OSC 12 ; rgb:aaaa/aaaa/aaaa ST   light grey, as a PC's
//                                     cursor in its cell's colour (urxvt and
//                                     mlterm draw it black on the black cells)
//                  OSC 12 ; c ST      back to the colour the start query was
//                  OSC 112 ST         told, or the terminal's default

#include <optional>
#include <string>
#include <string_view>

namespace lapscope {

inline constexpr std::string_view kKeyboardProtocolPush = "\x1b[>1u";
inline constexpr std::string_view kCursorColourGrey = "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\";

struct TerminalModes {
  bool keyboard = false;                    // the keyboard is this terminal
  bool keyboard_protocol = false;           // the terminal answered CSI ? u
  bool cursor_colour = false;               // the screen's cursor is drawn light grey
  std::optional<std::string> start_colour;  // as the terminal told it

  // The sequences that set the modes, and those that give them back.
  std::string Start() const;
  std::string End() const;
};

}  // namespace lapscope
