#pragma once
// The modes that the program sets on the terminal while it runs, besides
// the screen's own (renderer.h), and the sequences that give them back in
// every restore path: the orderly end, the fatal signal's reset, the stop.
//
//   Keyboard       CSI ? 1036 h       xterm: Alt sends an ESC prefix; at
//                  CSI ? 1036 h / l   the end, as the start query was told
//                                     (VTE has it set), else reset
//                  CSI ? 1 h ESC =    keypad transmit mode (terminfo's smkx):
//                  CSI ? 1 l ESC >    st then sends Insert and Delete as
//                                     CSI 2 ~ and CSI 3 ~, not CSI 4 h and
//                                     the Linux console's Pause, CSI P
//   Keyboard       CSI > 1 u          the keyboard protocol's flag 1 pushed,
//   protocol       CSI < u            and popped (only where the start
//                                     query's CSI ? u was answered): an
//                                     entry of a stack, so pushed only where
//                                     the terminal holds none of the
//                                     program's, popped only where it holds
//                                     one (a SIGSTOP pops nothing)
//   Cursor colour  OSC 12 ; rgb:aaaa/aaaa/aaaa BEL  light grey, as a PC's
//                                     cursor in its cell's colour (urxvt
//                                     draws it black on the black cells)
//                  OSC 12 ; c BEL     back to the colour the start query was
//                  OSC 112 BEL        told, or the terminal's default
//   Foreground     OSC 10 ; rgb:aaaa/aaaa/aaaa BEL  mlterm alone: it ignores
//   (mlterm)                          OSC 12 and draws the underline cursor
//                                     in the default foreground colour
//                  OSC 10 ; c BEL     back to the colour it told (it has no
//                                     OSC 110: untold, never set)
//
// Every operating system command ends in BEL, not ST: a terminal that does
// not know one (urxvt and OSC 112) shows the backslash of ESC \.

#include <optional>
#include <string>
#include <string_view>

namespace lapscope {

inline constexpr std::string_view kForegroundGrey = "\x1b]10;rgb:aaaa/aaaa/aaaa\a";

struct TerminalModes {
  bool keyboard = false;                        // the keyboard is this terminal
  std::optional<bool> start_alt_mode;           // mode 1036 as the terminal told it
  bool keyboard_protocol = false;               // the terminal answered CSI ? u
  bool cursor_colour = false;                   // the screen's cursor is drawn light grey
  std::optional<std::string> start_colour;      // as the terminal told it
  std::optional<std::string> start_foreground;  // mlterm's, as it told it
  // The terminal holds the program's push of the keyboard protocol now.
  bool protocol_pushed = false;

  // The sequences that set the modes, and those that give them back; each
  // notes what the terminal holds once they are out.
  std::string Start();
  std::string End();
  // What End() would send, the state left as it is (the fatal signal's
  // reset, made in advance).
  std::string EndSequence() const;
  // The push alone, for a late answer to CSI ? u.
  std::string Push();
};

}  // namespace lapscope
