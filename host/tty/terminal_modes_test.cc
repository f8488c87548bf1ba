#include "host/tty/terminal_modes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lapscope {
namespace {

// The modes as the start query found them.
TerminalModes Modes(bool keyboard, bool protocol, bool colour, const char* start_colour = nullptr,
                    std::optional<bool> alt_mode = std::nullopt, const char* foreground = nullptr) {
  TerminalModes modes;
  modes.keyboard = keyboard;
  modes.keyboard_protocol = protocol;
  modes.cursor_colour = colour;
  if (start_colour != nullptr) modes.start_colour = start_colour;
  modes.start_alt_mode = alt_mode;
  if (foreground != nullptr) modes.start_foreground = foreground;
  return modes;
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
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
      // Mode 1036 as the terminal had it (VTE sets it), reset where it was
      // reset or not known.
      {"keyboard, Alt mode set before", Modes(true, false, false, nullptr, true),
       "\x1b[?1036h\x1b[?1h\x1b=", "\x1b[?1036h\x1b[?1l\x1b>"},
      {"keyboard, Alt mode reset before", Modes(true, false, false, nullptr, false),
       "\x1b[?1036h\x1b[?1h\x1b=", "\x1b[?1036l\x1b[?1l\x1b>"},
      {"keyboard protocol", Modes(true, true, false), "\x1b[?1036h\x1b[?1h\x1b=\x1b[>1u",
       "\x1b[?1036l\x1b[?1l\x1b>\x1b[<u"},
      // Every operating system command ends in BEL.
      {"cursor colour told", Modes(false, false, true, "rgb:0000/ffff/0000"), "\x1b]12;rgb:aaaa/aaaa/aaaa\a",
       "\x1b]12;rgb:0000/ffff/0000\a"},
      {"cursor colour not told", Modes(false, false, true), "\x1b]12;rgb:aaaa/aaaa/aaaa\a", "\x1b]112\a"},
      {"mlterm's foreground told", Modes(false, false, true, nullptr, std::nullopt, "rgb:0000/0000/0000"),
       "\x1b]12;rgb:aaaa/aaaa/aaaa\a\x1b]10;rgb:aaaa/aaaa/aaaa\a", "\x1b]112\a\x1b]10;rgb:0000/0000/0000\a"},
  };
  for (const auto& c : cases) {
    TerminalModes modes = c.modes;
    EXPECT_EQ(modes.Start(), c.start) << c.name;
    EXPECT_EQ(modes.EndSequence(), c.end) << c.name;
    EXPECT_EQ(modes.End(), c.end) << c.name;
  }
}

// The protocol's push is an entry of the terminal's stack: whatever takes
// the terminal again, it is pushed only where the terminal holds none of the
// program's, and popped only where it holds one, so that the terminal holds
// exactly one while the program runs and none after.
TEST(TerminalModes, TheTerminalHoldsOnePushAtMost) {
  enum Step { kStart, kEnd, kFatal };
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::size_t pushes;
  } cases[] = {
      {"a run", {kStart, kEnd}, 1},
      // SIGTSTP: given back, stopped; taken again after SIGCONT.
      {"a stop", {kStart, kEnd, kStart, kEnd}, 2},
      // SIGSTOP pops nothing; the terminal is taken again after SIGCONT.
      {"SIGSTOP", {kStart, kStart, kEnd}, 1},
      // SIGTSTP in an orphaned process group: given back and taken again
      // at once; a SIGCONT then takes it once more.
      {"SIGTSTP discarded, then SIGCONT", {kStart, kEnd, kStart, kStart, kEnd}, 2},
      // The fatal signal's reset, made after the stop's restore.
      {"a fatal signal after a stop's restore", {kStart, kEnd, kFatal}, 1},
  };
  for (const auto& c : cases) {
    TerminalModes modes = Modes(true, true, false);
    std::size_t held = 0;
    std::size_t pushes = 0;
    for (Step step : c.steps) {
      const std::string bytes = step == kStart ? modes.Start()
                                : step == kEnd ? modes.End()
                                               : modes.EndSequence();
      const std::size_t pushed = Count(bytes, "\x1b[>1u");
      const std::size_t popped = Count(bytes, "\x1b[<u");
      ASSERT_LE(popped, held + pushed) << c.name << ": a pop of what the terminal does not hold";
      held = held + pushed - popped;
      pushes += pushed;
      EXPECT_LE(held, 1u) << c.name;
    }
    EXPECT_EQ(held, 0u) << c.name << ": held after the run";
    EXPECT_EQ(pushes, c.pushes) << c.name;
  }
}

// The push of a late answer to CSI ? u counts as Start()'s does.
TEST(TerminalModes, ALatePushIsCounted) {
  TerminalModes modes = Modes(true, false, false);
  EXPECT_EQ(modes.Start(), "\x1b[?1036h\x1b[?1h\x1b=");
  modes.keyboard_protocol = true;
  EXPECT_EQ(modes.Push(), "\x1b[>1u");
  EXPECT_EQ(modes.Start(), "\x1b[?1036h\x1b[?1h\x1b=") << "pushed twice";
  EXPECT_EQ(modes.End(), "\x1b[?1036l\x1b[?1l\x1b>\x1b[<u");
}

}  // namespace
}  // namespace lapscope
