// The terminal after lapscope: whichever way a run ends (the farewell, a
// fatal report, Ctrl+C in the line editor, a signal at a key wait or in the
// middle of a long listing, a stop and a continue), the shell finds the
// terminal modes it had before (`stty -g` equal) and a visible cursor.
// Each way out is taken several times in one terminal, so that whatever one
// run leaves behind shows in the next.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"
#include "host/testing/proc_file.h"

namespace lapscope_e2e {
namespace {

using namespace std::chrono_literals;
using lapscope::testing::ReadProcFile;

constexpr int kRepeats = 3;
constexpr int kListingFiles = 50000;
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

enum class WayOut {
  Farewell,     // a key at the verdict screen
  FatalReport,  // disk full when the log is closed at the end
  CtrlCInEditor,
  SignalAtKeyWait,
  SignalInListing,
  StopAndContinue,
};

struct Case {
  const char* name;
  WayOut way;
  int signal = 0;
};

// For the names ctest shows.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parent process id from /proc/<pid>/stat; false once the process has gone.
bool ParentOf(pid_t pid, pid_t& parent) {
  const std::string stat = ReadProcFile(pid, "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return false;
  parent = ppid;
  return true;
}

bool DescendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    pid_t parent = 0;
    if (!ParentOf(pid, parent)) return false;
    if (parent == ancestor) return true;
    pid = parent;
  }
  return false;
}

// The lapscope process below the pane's shell, once it has been exec'd;
// 0 when there is none.
pid_t FindLapscope(pid_t shell) {
  static const std::filesystem::path binary = std::filesystem::canonical(LapscopeBinary());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    auto exe = std::filesystem::read_symlink(entry.path() / "exe", link_error);
    if (link_error || exe != binary) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (DescendsFrom(pid, shell)) return pid;
  }
  return 0;
}

pid_t WaitForLapscope(pid_t shell, std::chrono::milliseconds timeout = kDefaultWait) {
  pid_t pid = 0;
  PollUntil([&] { return (pid = FindLapscope(shell)) != 0; }, timeout, 1ms);
  return pid;
}

// Whether the process has its own handler for the signal yet (SigCgt in
// /proc/<pid>/status): before that, the signal would end it the default
// way, as it would any program that has only just been started.
bool Catches(pid_t pid, int signal_number) {
  std::istringstream in(ReadProcFile(pid, "status"));
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long mask = 0;
    if (std::sscanf(line.c_str(), "SigCgt: %llx", &mask) == 1) {
      return ((mask >> (signal_number - 1)) & 1) != 0;
    }
  }
  return false;
}

bool WaitUntilCatches(pid_t pid, int signal_number) {
  return PollUntil([&] { return Catches(pid, signal_number) || ::kill(pid, 0) != 0; }, kDefaultWait, 200us) &&
         Catches(pid, signal_number);
}

class TerminalRestoreTest : public LapscopeE2eTest, public ::testing::WithParamInterface<Case> {
 protected:
  std::filesystem::path root() const { return bin_dir().parent_path(); }

  // `stty -g` as the shell saw it, written by the shell into <root>/<name>.
  std::string Modes(const std::string& name) { return ReadFile(root() / name); }
  std::string ModesPath(const std::string& name) { return ShellQuote((root() / name).string()); }

  void ExpectShellGotItsTerminalBack(TmuxSession& tmux, const std::string& after, int run) {
    ASSERT_TRUE(tmux.WaitForPrompt()) << "run " << run << "\n" << tmux.last_snapshot().Dump();
    const std::string before = Modes("s0");
    ASSERT_FALSE(before.empty()) << "run " << run;
    EXPECT_EQ(Modes(after), before) << "run " << run << "\n" << tmux.last_snapshot().Dump();
    EXPECT_TRUE(tmux.last_snapshot().cursor.visible) << "run " << run << "\n" << tmux.last_snapshot().Dump();
  }

  // After a Break or a fatal report the program waits for one more key.
  void AnswerHitAnyKey(TmuxSession& tmux, pid_t pid, int run) {
    ASSERT_TRUE(tmux.WaitForText(kHitAnyKey)) << "run " << run << "\n" << tmux.last_snapshot().Dump();
    ASSERT_TRUE(WaitForKeyWait(pid)) << "run " << run;
    tmux.SendKeys({"x"});
  }
};

TEST_P(TerminalRestoreTest, ShellGetsItsTerminalBack) {
  const Case& c = GetParam();
  if (c.way == WayOut::SignalInListing) {
    // Hard links of one track: a link costs a third of what a file of its
    // own does to make and to remove.
    const std::filesystem::path big = work_dir() / "BIG";
    std::filesystem::create_directory(big);
    std::ofstream(big / "F0.TRK") << '\x05';
    for (int i = 1; i < kListingFiles; ++i) {
      std::filesystem::create_hard_link(big / "F0.TRK", big / ("F" + std::to_string(i) + ".TRK"));
    }
  }
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  const pid_t shell = static_cast<pid_t>(std::stol(tmux->Tmux({"display-message", "-p", "#{pane_pid}"})));
  if (c.way == WayOut::SignalInListing) {
    tmux->Run("cd BIG");
    ASSERT_TRUE(tmux->WaitForPrompt());
  }

  std::string command = "lapscope v105.trk";
  if (c.way == WayOut::FatalReport) command = "(ulimit -f 0; lapscope v105.trk)";
  if (c.way == WayOut::CtrlCInEditor) command = "lapscope";
  if (c.way == WayOut::SignalInListing) command = "lapscope '*.*'";

  for (int run = 1; run <= kRepeats; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    tmux->Run("clear; stty -g > " + ModesPath("s0") + "; " + command + "; stty -g > " + ModesPath("s1"));
    switch (c.way) {
      case WayOut::Farewell:
        ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
        tmux->SendKeys({"x"});
        ASSERT_TRUE(tmux->WaitForText(kFarewell)) << tmux->last_snapshot().Dump();
        break;
      case WayOut::FatalReport:
        ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
        tmux->SendKeys({"x"});
        AnswerHitAnyKey(*tmux, WaitForLapscope(shell), run);
        break;
      case WayOut::CtrlCInEditor:
        ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
          return s.Row(6) == "?" && s.cursor.row == 6 && s.cursor.column == 3;
        })) << tmux->last_snapshot().Dump();
        tmux->SendLiteral("abc");
        ASSERT_TRUE(tmux->WaitForRow(6, "? abc")) << tmux->last_snapshot().Dump();
        tmux->SendKeys({"C-c"});
        AnswerHitAnyKey(*tmux, WaitForLapscope(shell), run);
        break;
      case WayOut::SignalAtKeyWait: {
        ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
        const pid_t pid = WaitForLapscope(shell);
        ASSERT_NE(pid, 0);
        ASSERT_EQ(::kill(pid, c.signal), 0);
        AnswerHitAnyKey(*tmux, pid, run);
        break;
      }
      case WayOut::SignalInListing: {
        // As soon as the program has taken the signal over, which it does
        // before it touches the terminal.
        const pid_t pid = WaitForLapscope(shell);
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(WaitUntilCatches(pid, c.signal));
        ASSERT_EQ(::kill(pid, c.signal), 0);
        // However early the signal came, the run ends as a Break: at the
        // first step when the signal came before the listing, else once the
        // listing (one step of the flow) is over. On a busy machine the
        // listing may be over before the signal is sent: then the Break is
        // taken at the key wait of the not-found screen, right below it.
        AnswerHitAnyKey(*tmux, pid, run);
        const PaneSnapshot& broken = tmux->last_snapshot();
        const int break_row = broken.FindRow("*Break*");
        if (broken.Contains(".TRK")) {
          EXPECT_GT(break_row, 1) << broken.Dump();
          EXPECT_NE(broken.Row(break_row - 1).find("Bytes free"), std::string::npos) << broken.Dump();
        } else if (broken.Contains(kPressExit)) {
          EXPECT_TRUE(broken.Contains("*.* TRACK FILE NOT FOUND!")) << broken.Dump();
          EXPECT_GT(break_row, 1) << broken.Dump();
          EXPECT_EQ(broken.Row(break_row - 1), kPressExit) << broken.Dump();
        } else {
          EXPECT_EQ(break_row, 1) << broken.Dump();
        }
        break;
      }
      case WayOut::StopAndContinue: {
        ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
        const pid_t pid = WaitForLapscope(shell);
        ASSERT_NE(pid, 0);
        ASSERT_EQ(::kill(pid, SIGTSTP), 0);
        // Stopped: the shell has its terminal back (and goes on to s1).
        ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
        ExpectShellGotItsTerminalBack(*tmux, "s1", run);
        // Continued in the foreground: raw again, the screen drawn anew on
        // the cleared pane, and a key still ends the wait.
        tmux->Run("clear; fg; stty -g > " + ModesPath("s2"));
        ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
          return s.Contains(kPressExit) && s.Contains(kSentence105) && !s.cursor.visible;
        })) << tmux->last_snapshot().Dump();
        tmux->SendKeys({"x"});
        ASSERT_TRUE(tmux->WaitForText(kFarewell)) << tmux->last_snapshot().Dump();
        ExpectShellGotItsTerminalBack(*tmux, "s2", run);
        continue;
      }
    }
    ExpectShellGotItsTerminalBack(*tmux, "s1", run);
    if (HasFatalFailure()) return;
  }
}

const Case kCases[] = {
    {"Farewell", WayOut::Farewell},
    {"FatalReport", WayOut::FatalReport},
    {"CtrlCInEditor", WayOut::CtrlCInEditor},
    {"SigintAtKeyWait", WayOut::SignalAtKeyWait, SIGINT},
    {"SigtermAtKeyWait", WayOut::SignalAtKeyWait, SIGTERM},
    {"SighupAtKeyWait", WayOut::SignalAtKeyWait, SIGHUP},
    {"SigquitAtKeyWait", WayOut::SignalAtKeyWait, SIGQUIT},
    {"SigintInListing", WayOut::SignalInListing, SIGINT},
    {"SigtermInListing", WayOut::SignalInListing, SIGTERM},
    {"SighupInListing", WayOut::SignalInListing, SIGHUP},
    {"SigquitInListing", WayOut::SignalInListing, SIGQUIT},
    {"StopAndContinue", WayOut::StopAndContinue},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; }

INSTANTIATE_TEST_SUITE_P(WaysOut, TerminalRestoreTest, ::testing::ValuesIn(kCases), CaseName);

// Stops that the program does not ask for (SIGSTOP, and SIGTTIN or SIGTTOU
// sent by hand) and its own (SIGTSTP), then the shell's fg, straight away or
// after a bg. bash sets its own mode when a job stops; while the program is
// in the background the terminal stays the shell's; in the foreground again
// the program has raw mode (a typed key arrives at once and Enter is a CR),
// the screen drawn anew, and at the end the shell gets its mode back.
struct StopCase {
  const char* name;
  int signal;
  bool background_first;  // bg before fg
  const char* shell;      // run in the pane's shell; nullptr: /bin/sh itself
};

constexpr const char* kBash = "bash --norc --noprofile";

// Whether the shell has a usable mode while the program is stopped: the
// program gave it back (SIGTSTP), or the shell sets its own (bash). dash
// keeps the raw mode that a stop the program cannot catch left behind: a
// line typed there ends in Ctrl+J.
bool ShellHasItsMode(const StopCase& c) { return c.signal == SIGTSTP || c.shell != nullptr; }

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopFromOutsideTest : public LapscopeE2eTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  std::string ModesFile(const std::string& name) {
    return ShellQuote((bin_dir().parent_path() / name).string());
  }
  std::string Modes(const std::string& name) { return ReadFile(bin_dir().parent_path() / name); }
};

TEST_P(StopFromOutsideTest, ContinuedInTheForegroundTheTerminalIsTakenAgain) {
  const StopCase& c = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  if (c.shell != nullptr) {
    tmux->Run(std::string("exec ") + c.shell);
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  }
  const pid_t shell = static_cast<pid_t>(std::stol(tmux->Tmux({"display-message", "-p", "#{pane_pid}"})));
  tmux->Run("clear; stty -g > " + ModesFile("s0") + "; lapscope; stty -g > " + ModesFile("s1"));
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(6) == "?" && s.cursor.row == 6 && s.cursor.column == 3;
  })) << tmux->last_snapshot().Dump();
  tmux->SendLiteral("abc");
  ASSERT_TRUE(tmux->WaitForRow(6, "? abc")) << tmux->last_snapshot().Dump();
  const pid_t pid = WaitForLapscope(shell);
  ASSERT_NE(pid, 0);

  ASSERT_EQ(::kill(pid, c.signal), 0);
  ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
  if (ShellHasItsMode(c)) {
    ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  }
  const std::string shell_modes = Modes("s0");
  ASSERT_FALSE(shell_modes.empty());

  if (c.background_first) {
    // Continued in the background: the terminal stays the shell's.
    tmux->Run("clear; bg; stty -g > " + ModesFile("sbg") + "; echo background");
    ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
      return s.FindRow("background") > 0 && s.Row(s.cursor.row) == "$";
    })) << tmux->last_snapshot().Dump();
    EXPECT_EQ(Modes("sbg"), shell_modes);
    EXPECT_TRUE(tmux->last_snapshot().cursor.visible) << tmux->last_snapshot().Dump();
  }

  if (ShellHasItsMode(c)) {
    tmux->Run("clear; fg; stty -g > " + ModesFile("s2"));
  } else {
    tmux->SendLiteral("clear; fg; stty -g > " + ModesFile("s2"));
    tmux->SendKeys({"C-j"});
  }
  // The whole screen again, where it was, with the line as it stood.
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(1) == kBanner && s.Row(4) == kPromptLine && s.Row(6) == "? abc" && s.cursor.row == 6 &&
           s.cursor.column == 6 && s.cursor.visible;
  })) << tmux->last_snapshot().Dump();
  // Raw: a key without a line end arrives, and Enter is a CR that ends the line.
  tmux->SendLiteral("d");
  ASSERT_TRUE(tmux->WaitForRow(6, "? abcd")) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(std::string("abcd") + std::string(kNotFound))) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Space"});
  ASSERT_TRUE(tmux->WaitForText(kPromptLine)) << tmux->last_snapshot().Dump();
  tmux->SendLiteral("quit");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(kFarewell)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  EXPECT_EQ(Modes("s2"), shell_modes);
  EXPECT_TRUE(tmux->last_snapshot().cursor.visible) << tmux->last_snapshot().Dump();
}

// Started by setsid, the program has no controlling terminal, and so no
// foreground to wait for: continued, it takes its terminal at once.
TEST_F(LapscopeE2eTest, ContinuedWithoutAControllingTerminalTheTerminalIsTakenAtOnce) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  const pid_t shell = static_cast<pid_t>(std::stol(tmux->Tmux({"display-message", "-p", "#{pane_pid}"})));
  const std::string modes = ShellQuote((bin_dir().parent_path() / "s").string());
  tmux->Run("clear; stty -g > " + modes + "0; setsid -w lapscope; stty -g > " + modes + "1");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(6) == "?" && s.cursor.row == 6 && s.cursor.column == 3;
  })) << tmux->last_snapshot().Dump();
  const pid_t pid = WaitForLapscope(shell);
  ASSERT_NE(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(PollUntil([pid] { return ProcessState(pid) == 'T'; }, kDefaultWait, 1ms)) << ProcessState(pid);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  tmux->SendLiteral("abc");
  ASSERT_TRUE(tmux->WaitForRow(6, "? abc")) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(std::string("abc") + std::string(kNotFound))) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Space"});
  ASSERT_TRUE(tmux->WaitForText(kPromptLine)) << tmux->last_snapshot().Dump();
  tmux->SendLiteral("quit");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadFile(bin_dir().parent_path() / "s1"), ReadFile(bin_dir().parent_path() / "s0"));
}

// bash's fg of a job that runs in the background sends no SIGCONT: the
// program finds itself in the foreground.
const StopCase kStopCases[] = {
    {"StopThenFg", SIGSTOP, false, kBash},        {"StopBgThenFg", SIGSTOP, true, kBash},
    {"TtinThenFg", SIGTTIN, false, kBash},        {"TtinBgThenFg", SIGTTIN, true, kBash},
    {"TtouThenFg", SIGTTOU, false, kBash},        {"TtouBgThenFg", SIGTTOU, true, kBash},
    {"TstpBgThenFg", SIGTSTP, true, kBash},       {"DashStopThenFg", SIGSTOP, false, nullptr},
    {"DashTtinThenFg", SIGTTIN, false, nullptr},  {"DashTstpThenFg", SIGTSTP, false, nullptr},
    {"DashTstpBgThenFg", SIGTSTP, true, nullptr},
};

std::string StopCaseName(const ::testing::TestParamInfo<StopCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stops, StopFromOutsideTest, ::testing::ValuesIn(kStopCases), StopCaseName);

// Gone, or a zombie that nobody has reaped yet.
bool Ended(pid_t pid) {
  const char state = ProcessState(pid);
  return state == '\0' || state == 'Z';
}

bool WaitUntilEnded(pid_t pid, std::chrono::milliseconds timeout) {
  return PollUntil([pid] { return Ended(pid); }, timeout, 10ms);
}

// The terminal hangs up while the program is stopped, or continued in the
// background: the shell's jobs get SIGHUP (a Break) and the kernel continues
// the stopped ones. With its terminal gone, the program has nothing to wait
// for: it ends instead of waiting for ever to be in the foreground again.
class HangUpWhileAwayTest : public LapscopeE2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HangUpWhileAwayTest, TheProgramEnds) {
  const bool background_first = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run(std::string("exec ") + kBash);
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  const pid_t shell = static_cast<pid_t>(std::stol(tmux->Tmux({"display-message", "-p", "#{pane_pid}"})));
  tmux->Run("clear; lapscope");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return s.Row(6) == "?" && s.cursor.row == 6; }))
      << tmux->last_snapshot().Dump();
  const pid_t pid = WaitForLapscope(shell);
  ASSERT_NE(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  if (background_first) {
    tmux->Run("clear; bg; echo background");
    ASSERT_TRUE(tmux->WaitForText("background")) << tmux->last_snapshot().Dump();
  }
  tmux->Tmux({"kill-server"});
  const bool ended = WaitUntilEnded(pid, kDefaultWait);
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the program still runs after its terminal hung up";
}

INSTANTIATE_TEST_SUITE_P(Stops, HangUpWhileAwayTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "BgThenHangUp" : "StoppedThenHangUp";
                         });

// The shell's kill of a stopped job: bash sends SIGCONT after the SIGTERM,
// so the program is continued in the background with a Break to act on. It
// has no keyboard there: it ends at once instead of waiting at "Hit any key
// to return to system" for a fg that may never come, writes the record of
// the check it showed, and draws nothing over the shell's screen.
class KilledWhileStoppedTest : public LapscopeE2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledWhileStoppedTest, TheRunEndsAndWritesItsRecord) {
  const bool one_shot = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run(std::string("exec ") + kBash);
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  const pid_t shell = static_cast<pid_t>(std::stol(tmux->Tmux({"display-message", "-p", "#{pane_pid}"})));
  tmux->Run(one_shot ? "clear; lapscope v105.trk" : "clear; lapscope");
  if (one_shot) {
    ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
  } else {
    ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return s.Row(6) == "?" && s.cursor.row == 6; }))
        << tmux->last_snapshot().Dump();
    tmux->SendLiteral("abc");
    ASSERT_TRUE(tmux->WaitForRow(6, "? abc")) << tmux->last_snapshot().Dump();
  }
  const pid_t pid = WaitForLapscope(shell, 5000ms);
  ASSERT_NE(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(tmux->WaitForText("Stopped")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();

  tmux->Run("clear; kill %1");
  const bool ended = WaitUntilEnded(pid, 10000ms);
  if (!ended) ::kill(pid, SIGKILL);
  ASSERT_TRUE(ended) << "the killed run still waits in the background";
  tmux->Run("echo shell");
  ASSERT_TRUE(tmux->WaitForText("shell")) << tmux->last_snapshot().Dump();
  const PaneSnapshot after = tmux->last_snapshot();
  EXPECT_FALSE(after.Contains("*Break*")) << after.Dump();
  EXPECT_FALSE(after.Contains("Hit any key")) << after.Dump();
  EXPECT_FALSE(after.Contains(kBanner)) << after.Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), one_shot ? "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Stops, KilledWhileStoppedTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "OneShot" : "AtThePrompt";
                         });

}  // namespace
}  // namespace lapscope_e2e
