// Break and the other signals, sent from outside to a lapscope waiting at
// its syntax screen in a real terminal: "*Break*" and the closing wait, the
// terminal modes given back, the stop and resume of job control, and
// Ctrl+C as an ordinary key.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

class BreakTest : public LapscopeE2eTest {
 protected:
  void SetUp() override {
    LapscopeE2eTest::SetUp();
    // The pane's command line runs this instead of lapscope itself: it
    // notes its process id and becomes lapscope, so the test knows whom
    // to signal.
    std::ofstream script(bin_dir() / "lsrun");
    script << "#!/bin/sh\necho $$ >" << ShellQuote((work_dir() / "lapscope.pid").string())
           << "\nexec lapscope \"$@\"\n";
    script.close();
    std::filesystem::permissions(bin_dir() / "lsrun", std::filesystem::perms::owner_all);
  }

  // The process id the wrapper noted; 0 when there is none.
  pid_t LapscopePid() const {
    std::string text = ReadWorkFile("lapscope.pid");
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }

  // Polls a file of the work directory until the predicate holds.
  bool WaitForFile(const std::string& name, const std::function<bool(const std::string&)>& holds,
                   std::chrono::milliseconds timeout = kDefaultWait) {
    return PollUntil([&] { return holds(ReadWorkFile(name)); }, timeout);
  }

  // Keys typed during the short pause before the closing wait are thrown
  // away: one key once the program waits for it ends the run, and the exit
  // status shows.
  bool PressAtTheClosingWait(TmuxSession& tmux) const {
    const pid_t pid = LapscopePid();
    if (pid == 0 || !WaitForKeyWait(pid)) return false;
    tmux.SendKeys({"x"});
    return WaitForStatus(tmux);
  }
};

void ExpectSyntaxScreen(const PaneSnapshot& pane, int first_row) {
  std::vector<std::string> screen = SyntaxScreenLines(pane.Row(first_row + 1));
  EXPECT_FALSE(pane.Row(first_row + 1).empty()) << pane.Dump();
  for (size_t i = 0; i < screen.size(); ++i) {
    int row = first_row + static_cast<int>(i);
    EXPECT_EQ(pane.Row(row), screen[i]) << "row " << row << "\n" << pane.Dump();
  }
}

struct SignalCase {
  int number;
  const char* name;
};

void PrintTo(const SignalCase& signal_case, std::ostream* out) { *out << signal_case.name; }

class BreakSignalTest : public BreakTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(BreakSignalTest, SignalAtKeyWaitBreaksAndWaitsForKey) {
  const SignalCase& signal_case = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("stty -g >stty.before; lsrun '/?'; echo \"rc=$?\"; stty -g >stty.after");
  ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
  pid_t pid = LapscopePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, signal_case.number), 0);

  ASSERT_TRUE(tmux->WaitForRow(12, kHitAnyKey)) << tmux->last_snapshot().Dump();
  PaneSnapshot breaking = tmux->last_snapshot();
  ExpectSyntaxScreen(breaking, 1);
  EXPECT_EQ(breaking.Row(11), "*Break*") << breaking.Dump();
  EXPECT_EQ(::kill(pid, 0), 0) << "the program did not wait for a key";
  ASSERT_TRUE(PressAtTheClosingWait(*tmux)) << "no wait for a key after *Break*\n"
                                            << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  EXPECT_EQ(after.Row(11), "*Break*") << after.Dump();
  EXPECT_EQ(after.Row(12), kHitAnyKey) << after.Dump();
  EXPECT_EQ(after.Row(13), "rc=0") << after.Dump();
  EXPECT_EQ(after.Row(14), "$") << after.Dump();
  EXPECT_FALSE(after.Contains(kFarewell)) << after.Dump();
  EXPECT_TRUE(after.cursor.visible) << after.Dump();
  std::string modes = ReadWorkFile("stty.before");
  EXPECT_FALSE(modes.empty());
  EXPECT_EQ(ReadWorkFile("stty.after"), modes) << "terminal modes not restored";
}

// With standard output in a file there is no closing wait: the file ends
// in "*Break*" and the program is gone at once.
TEST_P(BreakSignalTest, SignalWithOutputInFileEndsAtOnce) {
  const SignalCase& signal_case = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("stty -g >stty.before; lsrun '/?' >out.txt; echo \"rc=$?\"; stty -g >stty.after");
  std::string screen_bytes;
  ASSERT_TRUE(WaitForFile("out.txt", [&screen_bytes](const std::string& out) {
    std::string notice = NoticeOf(out);
    screen_bytes = StreamBytes(SyntaxScreenLines(notice));
    return !notice.empty() && out == screen_bytes;
  })) << ReadWorkFile("out.txt");
  pid_t pid = LapscopePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, signal_case.number), 0);

  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_FALSE(tmux->last_snapshot().Contains(kHitAnyKey)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("out.txt"), screen_bytes + "*Break*");
  std::string modes = ReadWorkFile("stty.before");
  EXPECT_FALSE(modes.empty());
  EXPECT_EQ(ReadWorkFile("stty.after"), modes) << "terminal modes not restored";
}

const SignalCase kBreakSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest, ::testing::ValuesIn(kBreakSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A stop hands the terminal back to the shell as it was; fg brings the
// screen back and the run goes on at its key wait.
TEST_F(BreakTest, StopGivesTerminalBackAndResumeRedraws) {
  for (bool by_fg : {true, false}) {
    SCOPED_TRACE(by_fg ? "resumed by fg" : "resumed by SIGCONT, then fg");
    std::filesystem::remove(work_dir() / "lapscope.pid");
    auto tmux = StartSession(80, 25);
    ASSERT_TRUE(tmux);
    tmux->Run("stty -g >stty.before");
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
    tmux->Run("lsrun '/?'");
    ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
    pid_t pid = LapscopePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);

    ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
    tmux->Run("stty -g >stty.stopped; echo stty-done");
    ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& pane) { return pane.FindRow("stty-done") > 0; }))
        << tmux->last_snapshot().Dump();
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
    std::string modes = ReadWorkFile("stty.before");
    EXPECT_FALSE(modes.empty());
    EXPECT_EQ(ReadWorkFile("stty.stopped"), modes) << "terminal modes not given back at the stop";

    if (!by_fg) {
      // Going on in the background the program may not take the
      // terminal; the shell's fg then brings it to the front.
      ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    tmux->Run("fg");
    ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& pane) {
      return pane.Row(1) == kBanner && pane.Row(10) == kPressExit && pane.Row(12).empty();
    })) << tmux->last_snapshot().Dump();
    PaneSnapshot resumed = tmux->last_snapshot();
    ExpectSyntaxScreen(resumed, 1);
    for (int row = 11; row <= 25; ++row) EXPECT_EQ(resumed.Row(row), "") << resumed.Dump();
    EXPECT_FALSE(resumed.cursor.visible) << resumed.Dump();

    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(tmux->WaitForRow(12, kFarewell)) << tmux->last_snapshot().Dump();
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
    tmux->Run("echo \"rc=$?\"; stty -g >stty.after");
    ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
    EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
    EXPECT_EQ(ReadWorkFile("stty.after"), modes) << "terminal modes not restored at the end";
  }
}

// A stop from outside at each of the program's waits: the terminal is the
// shell's, as it was, while the program is stopped, and fg takes the run on
// where it stopped.
struct StopCase {
  const char* name;
  const char* command;
  int wait_row;           // the row that shows what the program waits at
  const char* wait_text;  // and its text, once there and after fg
};

void PrintTo(const StopCase& stop_case, std::ostream* out) { *out << stop_case.name; }

class StopAtEveryWaitTest : public BreakTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // Brings the run to its wait; false when it does not get there.
  bool Reach(TmuxSession& tmux, const StopCase& c) {
    const std::string name = c.name;
    if (name == "Prompt") return tmux.WaitForRow(6, "?") && WaitForKeyWait(LapscopePid());
    if (!tmux.WaitForRow(10, kPressExit)) return false;
    const pid_t pid = LapscopePid();
    if (pid == 0 || !WaitForKeyWait(pid)) return false;
    if (name == "BreakClosingWait") {
      ::kill(pid, SIGTERM);
      return tmux.WaitForRow(c.wait_row, c.wait_text) && WaitForKeyWait(pid);
    }
    if (name == "FatalClosingWait") {
      tmux.SendKeys({"x"});
      return tmux.WaitForRow(c.wait_row, c.wait_text) && WaitForKeyWait(pid);
    }
    if (name == "Pause") {
      // The Linux console's Pause key. It is read, then the pause waits.
      const long before = ProcValue(pid, "io", "rchar:");
      tmux.SendLiteral("\x1b[P");
      return PollUntil([&] { return ProcValue(pid, "io", "rchar:") >= before + 3; }) && WaitForKeyWait(pid);
    }
    if (name == "LockWait") {
      lock_fd_ = ::open((work_dir() / "RESULTS.TXT").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (lock_fd_ < 0 || ::flock(lock_fd_, LOCK_EX) != 0) return false;
      // The write-out at the end waits for the lock, the farewell shown.
      tmux.SendKeys({"x"});
      return tmux.WaitForRow(c.wait_row, c.wait_text);
    }
    return true;
  }

  // What ends the run once it is back.
  void Finish(TmuxSession& tmux, const StopCase& c) {
    const std::string name = c.name;
    if (name == "Prompt") {
      tmux.SendLiteral("quit");
      tmux.SendKeys({"Enter"});
    } else if (name == "Pause") {
      // The first key ends the pause and is consumed; the second the wait.
      tmux.SendKeys({"x"});
      ASSERT_TRUE(PollUntil([&] { return WaitForKeyWait(LapscopePid()); }));
      EXPECT_FALSE(tmux.Snapshot().Contains(kFarewell)) << "the key ended the wait, not the pause";
      tmux.SendKeys({"x"});
    } else if (name != "LockWait") {
      ASSERT_TRUE(WaitForKeyWait(LapscopePid()));
      tmux.SendKeys({"x"});
    }
  }

  void TearDown() override {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    BreakTest::TearDown();
  }

  int lock_fd_ = -1;
};

TEST_P(StopAtEveryWaitTest, StopsThereAndGoesOnAfterFg) {
  const StopCase& c = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("stty -g >stty.before");
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  tmux->Run(c.command);
  ASSERT_TRUE(Reach(*tmux, c)) << tmux->last_snapshot().Dump();
  const pid_t pid = LapscopePid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);

  ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  EXPECT_FALSE(tmux->last_snapshot().Contains("Permission denied")) << "stopped only after the wait\n"
                                                                    << tmux->last_snapshot().Dump();
  tmux->Run("stty -g >stty.stopped; echo stty-done");
  // The row of the echo, not the command line that holds the same text.
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& pane) { return pane.FindRow("stty-done") > 0; }))
      << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("stty.stopped"), ReadWorkFile("stty.before")) << "terminal modes not given back";

  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  tmux->Run("fg");
  ASSERT_TRUE(tmux->WaitForRow(c.wait_row, c.wait_text)) << tmux->last_snapshot().Dump();
  Finish(*tmux, c);
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  tmux->Run("echo \"rc=$?\"");
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
  if (std::string(c.name) == "LockWait") {
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n");
  }
}

const StopCase kStopCases[] = {
    {"Verdict", "lsrun v105.trk", 10, "Press any key to exit..."},
    {"Prompt", "lsrun", 6, "?"},
    {"BreakClosingWait", "lsrun '/?'", 12, "Hit any key to return to system"},
    // No room for the record: "Disk full" at the end.
    {"FatalClosingWait", "sh -c 'echo $$ >lapscope.pid; ulimit -f 0; exec lapscope v105.trk'", 16,
     "Hit any key to return to system"},
    {"Pause", "lsrun '/?'", 10, "Press any key to exit..."},
    {"LockWait", "lsrun v105.trk", 12, "GENTLEMEN, START YOUR ENGINES!"},
};

INSTANTIATE_TEST_SUITE_P(Waits, StopAtEveryWaitTest, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A Break while the end of a one-shot run waits for another program's lock
// on the log: "*Break*" right below the farewell lines, not the "Permission
// denied" of a wait that ran its course, then the closing wait; the record
// is not written.
TEST_F(BreakTest, ABreakInTheLockWaitAtTheEndIsTheRunsBreak) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("lsrun v105.trk; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
  const pid_t pid = LapscopePid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForKeyWait(pid));
  // The log is open, its record in the buffer: another program locks it.
  const int lock_fd = ::open((work_dir() / "RESULTS.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock_fd, 0);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
  tmux->SendKeys({"x"});
  // The farewell is shown before the write-out waits.
  ASSERT_TRUE(tmux->WaitForRow(12, kFarewell)) << tmux->last_snapshot().Dump();
  ASSERT_EQ(::kill(pid, SIGINT), 0);

  ASSERT_TRUE(tmux->WaitForRow(14, kHitAnyKey)) << tmux->last_snapshot().Dump();
  PaneSnapshot breaking = tmux->last_snapshot();
  EXPECT_EQ(breaking.Row(13), "*Break*") << breaking.Dump();
  EXPECT_FALSE(breaking.Contains("Permission denied")) << breaking.Dump();
  ASSERT_TRUE(PressAtTheClosingWait(*tmux)) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "");
  ::close(lock_fd);
}

// Ctrl+C reaches a key wait as the key it is: the wait ends and the
// farewell follows, no Break.
TEST_F(BreakTest, CtrlCAtKeyWaitIsOrdinaryKey) {
  struct KeyWaitCase {
    const char* command;
    int continue_row;
  };
  const KeyWaitCase kCases[] = {{"lapscope '/?'", 10}, {"lapscope v103.trk", 10}, {"lapscope nosuch.trk", 6}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    auto tmux = StartSession(80, 25);
    ASSERT_TRUE(tmux);
    tmux->Run(std::string(c.command) + "; echo \"rc=$?\"");
    ASSERT_TRUE(tmux->WaitForRow(c.continue_row, kPressExit)) << tmux->last_snapshot().Dump();
    tmux->SendKeys({"C-c"});
    ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
    PaneSnapshot after = tmux->last_snapshot();
    EXPECT_EQ(after.Row(c.continue_row + 1), "") << after.Dump();
    EXPECT_EQ(after.Row(c.continue_row + 2), kFarewell) << after.Dump();
    EXPECT_EQ(after.Row(c.continue_row + 3), "rc=0") << after.Dump();
    EXPECT_FALSE(after.Contains("*Break*")) << after.Dump();
    EXPECT_FALSE(after.Contains(kHitAnyKey)) << after.Dump();
  }
}

}  // namespace
}  // namespace lapscope_e2e
