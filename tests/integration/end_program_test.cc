// The end of the program on every way out, through the console as the
// program wires it (errors/ and console/ on the host's fakes).

#include "errors/end_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "console/console.h"
#include "errors/check_break.h"
#include "host/extended_codes.h"
#include "host/testing/fake_clock.h"
#include "host/testing/fakes.h"

namespace lapscope {
namespace {

// Channels that close one by one; the ones listed in failing raise their
// error after being freed.
struct FakeChannels {
  std::vector<int> open{1, 2, 3};
  std::map<int, ErrorCode> failing;
  std::vector<int> closed;

  bool CloseNext() {
    if (open.empty()) return false;
    const int channel = open.front();
    open.erase(open.begin());
    closed.push_back(channel);
    if (auto it = failing.find(channel); it != failing.end()) RaiseError(it->second);
    return true;
  }
};

struct Rig {
  explicit Rig(OutputRoute output, InputRoute input)
      : console(ConsoleSetup{output, input, 80, {1, 1}}, display, sink, keys) {}

  ProgramEnding Ending() {
    return ProgramEnding{errors, console, terminal, signals, clock, [this] { return channels.CloseNext(); }};
  }

  FakeDisplay display;
  FakeByteSink sink;
  FakeKeySource keys;
  Console console;
  FakeSignals signals;
  FakeTerminal terminal;
  FakeClock clock;
  ErrorState errors;
  FakeChannels channels;
};

std::string ScreenText(const Rig& rig) {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    std::string line = RowText(rig.console.Grid(), row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

TEST(EndProgram, OrderlyEndClosesEverythingWithoutAWait) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  rig.errors.number = 53;  // a handled error does not count at the end
  auto ending = rig.Ending();
  EndProgram(ending);
  EXPECT_EQ(rig.channels.closed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rig.errors.number, 0);
  EXPECT_TRUE(rig.errors.handler_active);
  EXPECT_EQ(ScreenText(rig), "");
  EXPECT_EQ(rig.terminal.restores, 1);
  EXPECT_TRUE(rig.display.last_cursor.visible);
}

TEST(EndProgram, AFailingChannelIsReportedAndTheOthersStillClose) {
  Rig rig(OutputRoute::Stream, InputRoute::Stream);
  rig.channels.failing[2] = ErrorCode::DiskFull;
  auto ending = rig.Ending();
  EndProgram(ending);
  EXPECT_EQ(rig.channels.closed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rig.errors.number, 61);
  ASSERT_EQ(rig.sink.bytes.rfind("\r\nDisk full in line 90 of module LAPSCOPE at address ", 0), 0u)
      << rig.sink.bytes;
  EXPECT_EQ(rig.sink.bytes.size(),
            std::string("\r\nDisk full in line 90 of module LAPSCOPE at address XXXX:XXXX\r\n").size());
  // Not both streams the console: no closing wait.
  EXPECT_EQ(rig.sink.bytes.find("Hit any key"), std::string::npos);
}

struct WaitCase {
  OutputRoute output;
  InputRoute input;
  std::uint16_t number;
  bool waits;
};

TEST(EndProgram, TheClosingWaitOnlyAfterAnErrorOnTheConsole) {
  const WaitCase cases[] = {
      {OutputRoute::Screen, InputRoute::Keyboard, 61, true},
      {OutputRoute::Screen, InputRoute::Keyboard, 0, false},
      {OutputRoute::Stream, InputRoute::Keyboard, 61, false},
      {OutputRoute::Screen, InputRoute::Stream, 61, false},
      {OutputRoute::Stream, InputRoute::Stream, 61, false},
  };
  for (const auto& c : cases) {
    Rig rig(c.output, c.input);
    rig.channels.open.clear();
    if (c.number != 0) rig.channels = FakeChannels{{2}, {{2, static_cast<ErrorCode>(c.number)}}, {}};
    rig.keys.on_wait = [&rig] { rig.keys.PushChar('x'); };
    rig.keys.stream_ends = c.input == InputRoute::Stream;
    auto ending = rig.Ending();
    EndProgram(ending);
    const bool waited = ScreenText(rig).find("Hit any key to return to system") != std::string::npos;
    EXPECT_EQ(waited, c.waits) << static_cast<int>(c.output) << static_cast<int>(c.input) << c.number;
    if (c.waits) {
      const CellGrid& grid = rig.console.Grid();
      EXPECT_EQ(RowText(grid, 2).rfind("Disk full in line 90 of module LAPSCOPE at address ", 0), 0u);
      EXPECT_EQ(RowText(grid, 3), std::string(80, ' '));
      EXPECT_EQ(RowText(grid, 4).rfind("Hit any key to return to system ", 0), 0u);
      EXPECT_EQ(rig.console.GetCursor(), (CursorPos{5, 1}));
      EXPECT_TRUE(rig.keys.keys.empty());  // the one key was taken
    }
  }
}

TEST(EndProgram, BreakWritesItsMarkAtTheCursorAndWaits) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  rig.console.PrintLine("Press any key to exit...");
  rig.keys.PushChar('a');  // typed ahead: discarded, not the key that ends the wait
  rig.keys.on_wait = [&rig] { rig.keys.PushChar('b'); };
  auto ending = rig.Ending();
  BreakProgram(ending);
  EXPECT_EQ(ScreenText(rig), "Press any key to exit...\n*Break*\nHit any key to return to system");
  EXPECT_EQ(rig.errors.number, kBreakNumber);
  EXPECT_EQ(rig.channels.closed.size(), 3u);
  EXPECT_EQ(rig.terminal.restores, 1);
}

// Continued in the background, the program has no keyboard: a Break there
// (the shell's kill of a stopped job) or a fatal report ends the run
// without the closing wait, the channels closed and the terminal given back
// as ever.
TEST(EndProgram, AwayInTheBackgroundTheClosingWaitDoesNotWait) {
  for (bool fatal : {false, true}) {
    SCOPED_TRACE(fatal ? "fatal report" : "Break");
    Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
    rig.terminal.away = true;
    int waits = 0;
    rig.keys.on_wait = [&] {
      ++waits;
      rig.keys.PushChar('b');
    };
    auto ending = rig.Ending();
    if (fatal) {
      FailProgram(ending, RunTimeError(61, FailureLocation{0x00AB, 0x0102}), 90);
    } else {
      BreakProgram(ending);
    }
    EXPECT_EQ(waits, 0);
    EXPECT_NE(ScreenText(rig).find("Hit any key to return to system"), std::string::npos) << ScreenText(rig);
    EXPECT_EQ(rig.channels.closed.size(), 3u);
    EXPECT_EQ(rig.terminal.restores, 1);
  }
}

// Before the closing wait a pause of 250 ms on the clock lets a key still
// held from the last action go; what was typed until then is dropped.
TEST(EndProgram, ThePauseBeforeTheClosingWaitDropsTheKeysTypedUntilThen) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  rig.channels = FakeChannels{{2}, {{2, ErrorCode::DiskFull}}, {}};
  const Millis start = rig.clock.now;
  rig.clock.on_sleep = [&rig] {
    rig.keys.PushChar('a');
    return false;
  };
  rig.keys.on_wait = [&rig] { rig.keys.PushChar('b'); };
  auto ending = rig.Ending();
  EndProgram(ending);
  EXPECT_EQ(rig.clock.now - start, 250);
  EXPECT_EQ(rig.clock.sleeps, 1);
  EXPECT_EQ(rig.keys.waits, 1) << "the key typed during the pause does not end the wait";
  EXPECT_EQ(rig.terminal.restores, 1);
}

// The pause lasts its full time whatever wakes the program: a wake-up
// that brings no request (the Break's own, acted on already), or a Break or
// the console gone away, which then ends the closing wait without a key.
TEST(EndProgram, ThePauseLastsItsFullTimeWhateverWakesTheProgram) {
  const struct {
    const char* name;
    std::optional<Request> request;
  } cases[] = {{"a wake-up alone", std::nullopt}, {"a Break", Request::Break}, {"a close", Request::Close}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
    rig.channels = FakeChannels{{2}, {{2, ErrorCode::DiskFull}}, {}};
    const Millis start = rig.clock.now;
    bool woken = false;
    rig.clock.on_sleep = [&] {
      if (woken) return false;
      woken = true;
      if (c.request) rig.signals.Raise(*c.request);
      return true;
    };
    // A key typed while the pause should still last is dropped; the wait
    // takes the next.
    rig.keys.on_wait = [&rig, start] { rig.keys.PushChar(rig.clock.now - start < 250 ? 'a' : 'b'); };
    auto ending = rig.Ending();
    EndProgram(ending);
    EXPECT_EQ(rig.clock.now - start, 250);
    EXPECT_EQ(rig.keys.waits, c.request ? 0 : 1);
    EXPECT_FALSE(rig.signals.AnyPending());
    EXPECT_EQ(rig.terminal.restores, 1);
  }
}

// A Break while a channel waits for another program's lock at the end: that
// channel's data is given up, "*Break*" follows what the screen shows, the
// other channels close and the closing wait follows, as after any Break.
TEST(EndProgram, ABreakInALockWaitOfTheClosingIsABreak) {
  for (bool after_break : {false, true}) {
    SCOPED_TRACE(after_break ? "in a Break's closing" : "in the orderly end");
    Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
    rig.console.PrintLine("GENTLEMEN, START YOUR ENGINES!");
    rig.keys.on_wait = [&rig] { rig.keys.PushChar('b'); };
    std::vector<int> closed;
    std::vector<int> open{1, 2, 3};
    auto ending = rig.Ending();
    ending.close_next = [&] {
      if (open.empty()) return false;
      const int channel = open.front();
      open.erase(open.begin());
      closed.push_back(channel);
      if (channel == 2) throw ProgramEnd{ProgramEnd::Kind::Break};
      return true;
    };
    if (after_break) {
      rig.console.PrintLine("Press any key to exit...");
      BreakProgram(ending);
    } else {
      EndProgram(ending);
    }
    EXPECT_EQ(closed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rig.errors.number, kBreakNumber);
    const std::string before = after_break ? "GENTLEMEN, START YOUR ENGINES!\nPress any key to exit...\n"
                                           : "GENTLEMEN, START YOUR ENGINES!\n";
    EXPECT_EQ(ScreenText(rig), before + "*Break*\nHit any key to return to system");
    EXPECT_EQ(rig.terminal.restores, 1);
  }
}

TEST(EndProgram, BreakOnAStreamEndsAtOnce) {
  Rig rig(OutputRoute::Stream, InputRoute::Keyboard);
  rig.console.PrintLine("Press any key to exit...");
  auto ending = rig.Ending();
  BreakProgram(ending);
  EXPECT_EQ(rig.sink.bytes, "Press any key to exit...\r\n*Break*");
  EXPECT_EQ(rig.keys.waits, 0);
}

TEST(EndProgram, AFatalReportKeepsItsNumberAndLabel) {
  Rig rig(OutputRoute::Stream, InputRoute::Stream);
  auto ending = rig.Ending();
  FailProgram(ending, RunTimeError(75, FailureLocation{0x00AB, 0x0102}), 70);
  EXPECT_EQ(rig.sink.bytes,
            "\r\nPath/File access error in line 70 of module LAPSCOPE at address 00AB:0102\r\n");
  EXPECT_EQ(rig.errors.number, 75);
  EXPECT_EQ(rig.channels.closed.size(), 3u);
}

TEST(CheckBreak, BreakPauseAndSuspend) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  CheckBreak check_break(rig.signals, rig.console, rig.terminal);
  EXPECT_NO_THROW(check_break());

  rig.signals.Raise(Request::Break);
  EXPECT_THROW(check_break(), ProgramEnd);
  EXPECT_NO_THROW(check_break());  // the request cleared itself

  rig.signals.Raise(Request::Suspend);
  check_break();
  EXPECT_EQ(rig.terminal.suspends, 1);

  // A request it does not act on stays for the part that does.
  rig.signals.Raise(Request::Resize);
  EXPECT_NO_THROW(check_break());
  EXPECT_EQ(rig.terminal.suspends, 1);
  EXPECT_TRUE(rig.signals.Take(Request::Resize));

  // A pause ends with the next key other than Insert, which it consumes.
  rig.signals.Raise(Request::Pause);
  rig.keys.PushExtended(ext::kIns);
  rig.keys.PushChar('k');
  rig.keys.PushChar('n');
  check_break();
  ASSERT_EQ(rig.keys.keys.size(), 1u);
  EXPECT_EQ(rig.keys.keys.front().code, 'n');

  // A stop during the pause stops the process at once; the pause goes on.
  rig.keys.keys.clear();
  rig.signals.Raise(Request::Pause);
  rig.keys.on_wait = [&rig] {
    if (rig.terminal.suspends == 1) rig.signals.Raise(Request::Suspend);
    if (rig.terminal.suspends == 2) rig.keys.PushChar('k');
  };
  check_break();
  EXPECT_EQ(rig.terminal.suspends, 2);

  // A Break during the pause acts at once.
  rig.keys.keys.clear();
  rig.signals.Raise(Request::Pause);
  rig.keys.on_wait = [&rig] { rig.signals.Raise(Request::Break); };
  EXPECT_THROW(check_break(), ProgramEnd);
}

bool Breaks(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    return end.kind == ProgramEnd::Kind::Break;
  }
  return false;
}

// The console gone away is a Break at a step and in a pause. A wait for
// another program's lock leaves it for the next step (the wait is bounded
// and its end decides whether a record is written); a Break there acts at
// once. Whatever breaks takes both, so that neither is left to wake the
// waits of the end.
TEST(CheckBreak, AConsoleGoneAwayIsABreakThatLetsALockWaitRunItsCourse) {
  const struct {
    const char* name;
    std::vector<Request> raised;
    bool breaks_at_a_step;
    bool breaks_in_a_wait;
  } cases[] = {
      {"nothing", {}, false, false},
      {"a Break", {Request::Break}, true, true},
      {"a console gone away", {Request::Close}, true, false},
      {"both", {Request::Break, Request::Close}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig step(OutputRoute::Screen, InputRoute::Keyboard);
    CheckBreak at_step(step.signals, step.console, step.terminal);
    for (Request r : c.raised) step.signals.Raise(r);
    EXPECT_EQ(Breaks([&] { at_step(); }), c.breaks_at_a_step);
    EXPECT_FALSE(step.signals.AnyPending());

    Rig wait(OutputRoute::Screen, InputRoute::Keyboard);
    CheckBreak in_wait(wait.signals, wait.console, wait.terminal);
    for (Request r : c.raised) wait.signals.Raise(r);
    EXPECT_EQ(Breaks([&] { in_wait.InWait(); }), c.breaks_in_a_wait);
    const bool left = c.breaks_at_a_step && !c.breaks_in_a_wait;
    // Held for the next step, not left pending to cut the wait's sleeps.
    EXPECT_FALSE(wait.signals.AnyPending());
    EXPECT_EQ(Breaks([&] { in_wait(); }), left) << "the next step";
    EXPECT_FALSE(wait.signals.AnyPending());

    Rig pause(OutputRoute::Screen, InputRoute::Keyboard);
    CheckBreak in_pause(pause.signals, pause.console, pause.terminal);
    pause.signals.Raise(Request::Pause);
    pause.keys.on_wait = [&] {
      for (Request r : c.raised) pause.signals.Raise(r);
      pause.keys.PushChar('k');
    };
    EXPECT_EQ(Breaks([&] { in_pause(); }), c.breaks_at_a_step);
    EXPECT_EQ(pause.keys.waits, 1);
    EXPECT_FALSE(pause.signals.AnyPending());
  }
}

// A pause and the printer copy's switch that come during a wait for another
// program's lock are acted on at the next step, and are not left pending
// meanwhile: a pending request cuts every sleep of the wait short.
TEST(CheckBreak, APauseAndASwitchInALockWaitWaitForTheNextStep) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  CheckBreak check_break(rig.signals, rig.console, rig.terminal);
  rig.signals.Raise(Request::PrinterCopy);
  rig.signals.Raise(Request::Pause);
  check_break.InWait();
  EXPECT_FALSE(rig.signals.AnyPending());
  check_break.InWait();
  EXPECT_FALSE(rig.console.PrinterCopyOn());
  EXPECT_EQ(rig.keys.waits, 0);
  rig.keys.on_wait = [&] { rig.keys.PushChar('k'); };
  check_break();
  EXPECT_TRUE(rig.console.PrinterCopyOn());
  EXPECT_EQ(rig.keys.waits, 1) << "the pause waits for a key";
  check_break();
  EXPECT_TRUE(rig.console.PrinterCopyOn()) << "switched once";
  EXPECT_EQ(rig.keys.waits, 1) << "paused once";
}

// Ctrl+PrtSc switches the printer copy at the next check; its key 114 is
// the key buffer's, untouched.
TEST(CheckBreak, CtrlPrtScSwitchesThePrinterCopy) {
  Rig rig(OutputRoute::Screen, InputRoute::Keyboard);
  CheckBreak check_break(rig.signals, rig.console, rig.terminal);
  rig.keys.PushExtended(114);
  for (const bool on : {true, false}) {
    rig.signals.Raise(Request::PrinterCopy);
    check_break();
    EXPECT_EQ(rig.console.PrinterCopyOn(), on);
    check_break();
    EXPECT_EQ(rig.console.PrinterCopyOn(), on);
  }
  ASSERT_EQ(rig.keys.keys.size(), 1u);
  EXPECT_EQ(rig.keys.keys.front(), (PcKey{true, 114}));
}

}  // namespace
}  // namespace lapscope
