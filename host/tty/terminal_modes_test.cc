/*
 * Compares the whole strings of Start() and End() for chosen sets of flags, without a terminal, so
 * a changed order fails as well as a missing sequence.
 */
#include "host/tty/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>

namespace lapscope {
namespace {

// A null start_colour leaves the optional empty, which End() takes as a colour not told.
TerminalModes Modes(bool keyboard, bool protocol, bool colour, const char* start_colour = nullptr) {
  TerminalModes modes;
  modes.keyboard = keyboard;
  modes.keyboard_protocol = protocol;
  modes.cursor_colour = colour;
  if (start_colour != nullptr) modes.start_colour = start_colour;
  return modes;
}

TEST(TerminalModes, EachModeSetIsGivenBack) {
  const struct {
    const char* name;
    TerminalModes modes;
    std::string start;
    std::string end;
  } cases[] = {
      {"none", Modes(false, false, false), "", ""},
      {"keyboard", Modes(true, false, false), "\x1b[?1036h\x1b[?1h\x1b=", "\x1b[?1036l\x1b[?1l\x1b>"},
      {"keyboard protocol", Modes(true, true, false), "\x1b[?1036h\x1b[?1h\x1b=\x1b[>1u",
       "\x1b[?1036l\x1b[?1l\x1b>\x1b[<u"},
      {"cursor colour told", Modes(false, false, true, "rgb:0000/ffff/0000"),
       "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\", "\x1b]12;rgb:0000/ffff/0000\x1b\\"},
      {"cursor colour not told", Modes(false, false, true), "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\",
       "\x1b]112\x1b\\"},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and the name tells which one failed.
  // The protocol case sets the keyboard too, which fixes the push and the pop as last in their
  // strings.
  for (const auto& c : cases) {
    EXPECT_EQ(c.modes.Start(), c.start) << c.name;
    EXPECT_EQ(c.modes.End(), c.end) << c.name;
  }
}

}  // namespace
}  // namespace lapscope
