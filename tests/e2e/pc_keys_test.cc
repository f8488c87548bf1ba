// The PC's own keys, the keyboard protocol and the printer copy, in a
// terminal of the test's own (PtyTerminal) that answers the start query as
// a terminal with the keyboard protocol (kitty, foot, WezTerm) or as one
// without it (xterm, VTE, rxvt), and types what those terminals send.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "pty_terminal.h"

namespace lapscope_e2e {
namespace {

constexpr std::string_view kPush = "\x1b[>1u";
constexpr std::string_view kPop = "\x1b[<u";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// What the protocol's terminals send for the PC's own keys (kitty sends
// them even where the protocol was not asked for).
constexpr std::string_view kCtrlPause = "\x1b[57362;5u";
constexpr std::string_view kCtrlScrollLock = "\x1b[57359;5u";
constexpr std::string_view kPause = "\x1b[57362u";
constexpr std::string_view kCtrlNumLock = "\x1b[57360;5u";
constexpr std::string_view kCtrlPrtSc = "\x1b[57361;5u";

bool ExitedWith0(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class PcKeysTest : public LapscopeE2eTest {
 protected:
  PtyOptions Options(std::vector<std::string> args, bool protocol) const {
    PtyOptions options;
    options.binary = LapscopeBinary();
    options.args = std::move(args);
    options.working_dir = work_dir();
    options.keyboard_protocol = protocol;
    return options;
  }
  // The options with the recording lp first on PATH, in the mode given
  // (empty: the default), its records in a folder beside the work
  // directory, and LPDEST set.
  PtyOptions WithRecordingLp(const std::string& mode) const {
    std::filesystem::create_directory(lp_bin());
    std::filesystem::create_directory(lp_record());
    std::filesystem::create_symlink(LAPSCOPE_RECORDING_LP, lp_bin() / "lp");
    PtyOptions options = Options({}, true);
    options.path = lp_bin().string() + ":/usr/bin:/bin";
    options.env = {{"LP_RECORD", lp_record().string()}, {"LPDEST", "LASER"}};
    if (!mode.empty()) options.env.emplace_back("LP_MODE", mode);
    return options;
  }
  std::filesystem::path lp_bin() const { return work_dir().parent_path() / "lpbin"; }
  std::filesystem::path lp_record() const { return work_dir().parent_path() / "lprecord"; }
  // At a key wait (past the closing wait's pause), so that a key is taken.
  static bool AtKeyWait(PtyTerminal& term) { return term.TypedAllRead() && WaitForKeyWait(term.pid()); }
  // The copy switched on at the prompt, where the printer is not ready: the
  // first byte for it, the catch-all screen, and the prompt again.
  static void SwitchOnAtAPrinterNotReady(PtyTerminal& term) {
    ASSERT_TRUE(term.WaitForOutput("? "));
    term.Type(kCtrlPrtSc);
    term.Type("v");
    ASSERT_TRUE(term.WaitForOutput(kNotFound)) << term.output();
    ASSERT_TRUE(AtKeyWait(term));
    term.Type(" ");
    ASSERT_TRUE(term.WaitForOutput("? ", term.output().rfind(kNotFound)));
  }
  // The copy switched on at the prompt, one check, the copy switched off at
  // the next prompt, and the end.
  static void CopyOneCheck(PtyTerminal& term) {
    ASSERT_TRUE(term.WaitForOutput("? "));
    term.Type(kCtrlPrtSc);
    term.Type("v105.trk\r");
    ASSERT_TRUE(term.WaitForOutput(kPressContinue)) << term.output();
    ASSERT_TRUE(AtKeyWait(term));
    term.Type(" ");
    ASSERT_TRUE(term.WaitForOutput("? ", term.output().rfind(kPressContinue)));
    term.Type(kCtrlPrtSc);
    term.Type("QUIT\r");
    EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
  }
};

// The protocol's flag is pushed only where the start query was answered,
// and popped at every end: the orderly one, a Break, a fatal signal, and
// around a stop, after which it is pushed again. It is an entry of the
// terminal's stack: whatever stopped the program, the terminal holds exactly
// one push of it while it runs and none after (a SIGSTOP pops nothing; a
// SIGCONT after a stop that never happened pushes nothing). The keypad
// transmit mode, a plain mode, is set again at every take-back.
TEST_F(PcKeysTest, TheProtocolIsPushedWhereAnsweredAndPoppedAtEveryEnd) {
  enum class End { Orderly, BreakKey, FatalSignal, StopAndContinue, SigStop, StopDiscardedThenContinue };
  const struct {
    const char* name;
    End end;
    std::size_t pushes;      // and as many pops
    std::size_t keypad_on;   // the keypad transmit mode set
    std::size_t keypad_off;  // and given back
  } ways[] = {
      {"orderly", End::Orderly, 1, 1, 1},
      {"Ctrl+Pause", End::BreakKey, 1, 1, 1},
      {"fatal signal", End::FatalSignal, 1, 1, 1},
      {"stop and continue", End::StopAndContinue, 2, 2, 2},
      {"SIGSTOP and SIGCONT", End::SigStop, 1, 2, 1},
      {"SIGTSTP discarded, then SIGCONT", End::StopDiscardedThenContinue, 2, 3, 2},
  };
  for (const auto& way : ways) {
    for (const bool protocol : {true, false}) {
      SCOPED_TRACE(std::string(way.name) + (protocol ? ", protocol" : ", no protocol"));
      PtyTerminal term(Options({"V105.TRK"}, protocol));
      ASSERT_TRUE(term.started());
      ASSERT_TRUE(term.WaitForOutput(kPressExit)) << term.output();
      ASSERT_TRUE(AtKeyWait(term));
      const std::size_t started = term.output().find(kPressExit);
      // Until the terminal has been taken again n times in all.
      auto taken_again = [&](std::size_t n) {
        return PollUntil([&] {
          term.WaitForOutput("\x1b[?1h\x1b=", started, std::chrono::milliseconds(1));
          return term.Count("\x1b[?1h\x1b=") >= n + 1;
        });
      };
      switch (way.end) {
        case End::Orderly: term.Type("x"); break;
        case End::BreakKey:
          term.Type(kCtrlPause);
          ASSERT_TRUE(term.WaitForOutput(kHitAnyKey)) << term.output();
          ASSERT_TRUE(AtKeyWait(term));
          term.Type("x");
          break;
        case End::FatalSignal: ::kill(term.pid(), SIGSEGV); break;
        case End::StopAndContinue:
          // Its process group is orphaned: the stop gives the terminal back
          // and the run goes on at once, taking it again.
          ::kill(term.pid(), SIGTSTP);
          ASSERT_TRUE(taken_again(1)) << term.output();
          ASSERT_TRUE(AtKeyWait(term));
          term.Type("x");
          break;
        case End::SigStop: {
          // Stopped with the terminal as it is; continued, it takes the
          // terminal again.
          ::kill(term.pid(), SIGSTOP);
          int status = 0;
          ASSERT_EQ(::waitpid(term.pid(), &status, WUNTRACED), term.pid());
          ASSERT_TRUE(WIFSTOPPED(status)) << status;
          ::kill(term.pid(), SIGCONT);
          ASSERT_TRUE(taken_again(1)) << term.output();
          ASSERT_TRUE(AtKeyWait(term));
          term.Type("x");
          break;
        }
        case End::StopDiscardedThenContinue:
          // The kernel discards the stop of an orphaned process group; a
          // SIGCONT comes all the same (a `kill -CONT` after the `kill -TSTP`).
          ::kill(term.pid(), SIGTSTP);
          ASSERT_TRUE(taken_again(1)) << term.output();
          ASSERT_TRUE(AtKeyWait(term));
          ::kill(term.pid(), SIGCONT);
          ASSERT_TRUE(taken_again(2)) << term.output();
          ASSERT_TRUE(AtKeyWait(term));
          term.Type("x");
          break;
      }
      const std::optional<int> status = term.WaitForExit();
      ASSERT_TRUE(status.has_value());
      if (way.end == End::FatalSignal) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << *status;
      } else {
        EXPECT_TRUE(ExitedWith0(status)) << *status;
      }
      EXPECT_EQ(term.Count(kPush), protocol ? way.pushes : 0u) << term.output();
      EXPECT_EQ(term.Count(kPop), protocol ? way.pushes : 0u) << term.output();
      EXPECT_EQ(term.Count("\x1b[?1h\x1b="), way.keypad_on) << term.output();
      EXPECT_EQ(term.Count("\x1b[?1l\x1b>"), way.keypad_off) << term.output();
      // The last thing it says of the keyboard is the pop.
      if (protocol) {
        EXPECT_GT(term.output().rfind(kPop), term.output().rfind(kPush));
      }
      EXPECT_EQ(term.Count("*Break*"), way.end == End::BreakKey ? 1u : 0u);
    }
  }
}

// Ctrl+Break (Ctrl+Pause, Ctrl+ScrollLock) at each kind of wait: the verdict
// key, the prompt, another program's lock on the log, the closing wait.
TEST_F(PcKeysTest, CtrlBreakActsAtEveryWait) {
  for (const std::string_view key : {kCtrlPause, kCtrlScrollLock}) {
    {
      SCOPED_TRACE("verdict key");
      PtyTerminal term(Options({"V105.TRK"}, true));
      ASSERT_TRUE(term.WaitForOutput(kPressExit));
      ASSERT_TRUE(AtKeyWait(term));
      term.Type(key);
      ASSERT_TRUE(term.WaitForOutput("*Break*")) << term.output();
      ASSERT_TRUE(term.WaitForOutput(kHitAnyKey));
      // The closing wait: Ctrl+Break ends it too.
      ASSERT_TRUE(AtKeyWait(term));
      term.Type(key);
      EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
      EXPECT_EQ(term.Count(std::string(kFarewell)), 0u);
    }
    {
      SCOPED_TRACE("prompt");
      PtyTerminal term(Options({}, true));
      ASSERT_TRUE(term.WaitForOutput("? "));
      term.Type("V1");
      term.Type(key);
      ASSERT_TRUE(term.WaitForOutput("*Break*")) << term.output();
      ASSERT_TRUE(term.WaitForOutput(kHitAnyKey));
      ASSERT_TRUE(AtKeyWait(term));
      term.Type("x");
      EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
    }
    {
      SCOPED_TRACE("lock wait");
      // Another program holds a lock on the log: the check waits for it, and
      // gives up. Ctrl+Break typed while it waits (or just after, on a slow
      // machine) ends the run.
      const std::filesystem::path log = work_dir() / "RESULTS.TXT";
      const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
      PtyTerminal term(Options({"V105.TRK"}, true));
      ASSERT_TRUE(term.WaitForOutput(kSentence105));
      term.Type(key);
      ASSERT_TRUE(term.WaitForOutput("*Break*")) << term.output();
      ASSERT_TRUE(term.WaitForOutput(kHitAnyKey));
      ASSERT_TRUE(AtKeyWait(term));
      term.Type("x");
      EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
      ::close(fd);
      std::filesystem::remove(log);
    }
  }
}

// Ctrl+Break typed while the end of a one-shot run waits for another
// program's lock on the log: the wait reads the keyboard, so the Break ends
// it as a SIGINT does, "*Break*" below the farewell lines, not the
// "Permission denied" of a wait that ran its course, then the closing wait;
// the record is not written.
TEST_F(PcKeysTest, CtrlBreakInTheLockWaitAtTheEndIsTheRunsBreak) {
  for (const std::string_view key : {kCtrlPause, kCtrlScrollLock}) {
    PtyTerminal term(Options({"V105.TRK"}, true));
    ASSERT_TRUE(term.WaitForOutput(kPressExit));
    ASSERT_TRUE(AtKeyWait(term));
    // The log is open, its record in the buffer: another program locks it.
    const int lock_fd = ::open((work_dir() / "RESULTS.TXT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock_fd, 0);
    ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
    term.Type("x");
    // The farewell is shown before the write-out waits.
    ASSERT_TRUE(term.WaitForOutput(kFarewell));
    const std::size_t waiting = term.output().find(kFarewell);
    term.Type(key);
    ASSERT_TRUE(term.WaitForOutput("*Break*", waiting)) << term.output();
    ASSERT_TRUE(term.WaitForOutput(kHitAnyKey, waiting)) << term.output();
    EXPECT_EQ(term.output().find("Permission denied"), std::string::npos) << term.output();
    ASSERT_TRUE(AtKeyWait(term));
    term.Type("x");
    EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "");
    ::close(lock_fd);
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
  }
}

// Pause and Ctrl+NumLock: the run waits for the next key, which it takes;
// the key after it ends the verdict wait.
TEST_F(PcKeysTest, PauseWaitsForTheNextKeyAndTakesIt) {
  for (const std::string_view key : {kPause, kCtrlNumLock}) {
    PtyTerminal term(Options({"V105.TRK"}, true));
    ASSERT_TRUE(term.WaitForOutput(kPressExit));
    ASSERT_TRUE(AtKeyWait(term));
    term.Type(key);
    ASSERT_TRUE(AtKeyWait(term));
    term.Type("a");
    // Taken by the pause: the verdict wait goes on.
    ASSERT_TRUE(AtKeyWait(term)) << term.output();
    EXPECT_EQ(term.Count(std::string(kFarewell)), 0u);
    term.Type("b");
    EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
    EXPECT_EQ(term.Count(std::string(kFarewell)), 1u) << term.output();
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ctrl+PrtSc switches the printer copy: what the screen shows from then on
// reaches lp, with CR LF line ends, as one job that ends at the switch-off.
TEST_F(PcKeysTest, CtrlPrtScCopiesTheScreenToLp) {
  const std::filesystem::path record = lp_record();
  PtyTerminal term(WithRecordingLp(""));
  ASSERT_NO_FATAL_FAILURE(CopyOneCheck(term));
  std::vector<std::filesystem::path> jobs;
  ASSERT_TRUE(PollUntil([&] {
    jobs.clear();
    for (const auto& entry : std::filesystem::directory_iterator(record)) {
      if (entry.path().filename().string().rfind("job.", 0) == 0) jobs.push_back(entry.path());
    }
    return !jobs.empty();
  }));
  ASSERT_EQ(jobs.size(), 1u);
  const std::string job = ReadFile(jobs[0]);
  // The typed line's echo, the verdict screen, the next prompt: nothing
  // after the switch-off.
  EXPECT_NE(job.find("v105.trk"), std::string::npos) << job;
  EXPECT_EQ(job.rfind("v105.trk\r\n", 0), 0u) << job;
  EXPECT_NE(job.find("Current track file: v105.trk\r\n"), std::string::npos) << job;
  EXPECT_NE(job.find(std::string(kSentence105) + "\r\n"), std::string::npos) << job;
  EXPECT_EQ(job.substr(job.size() - 4), "\r\n? ") << job;
  EXPECT_EQ(job.find('\x1b'), std::string::npos) << job;
  const std::string args = ReadFile(
      std::filesystem::path(jobs[0]).replace_filename("args." + jobs[0].filename().string().substr(4)));
  EXPECT_EQ(args, "-d\nLASER\n");
}

// A job that lp loses after the copy was switched off (it takes it all,
// then fails, as when the print service is gone mid-job) has no screen left
// to tell it: one line on standard error after the run, below what the
// terminal shows once it is given back.
TEST_F(PcKeysTest, AJobLostAfterTheSwitchOffIsToldAfterTheRun) {
  PtyTerminal term(WithRecordingLp("lose"));
  ASSERT_NO_FATAL_FAILURE(CopyOneCheck(term));
  const std::string notice =
      "lapscope: 1 print job of the printer copy was lost (lp failed or did not finish)\n";
  const std::string& out = term.output();
  ASSERT_GE(out.size(), notice.size()) << out;
  // The terminal turns the line feed into CR LF.
  const std::size_t at = out.rfind("lapscope: ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at), notice.substr(0, notice.size() - 1) + "\r\n");
  EXPECT_GT(at, out.rfind(kFarewell)) << out;
}

// An lp that ignores SIGTERM and never reads: the printer is not ready
// ("Device timeout", the catch-all screen), and at the end of the run that
// lp is killed with its process group, its own child too: nothing of it
// outlives the run.
TEST_F(PcKeysTest, NoLpOutlivesTheRun) {
  PtyTerminal term(WithRecordingLp("stubborn"));
  ASSERT_NO_FATAL_FAILURE(SwitchOnAtAPrinterNotReady(term));
  term.Type("QUIT\r");
  EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
  std::vector<pid_t> pids;
  for (const auto& entry : std::filesystem::directory_iterator(lp_record())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("pid.", 0) == 0 || name.rfind("child.", 0) == 0)
      pids.push_back(std::stoi(ReadFile(entry.path())));
  }
  ASSERT_EQ(pids.size(), 2u) << "the stubborn lp and its child";
  for (const pid_t pid : pids) {
    EXPECT_TRUE(PollUntil([pid] { return ::kill(pid, 0) != 0; })) << pid << " outlived the run";
    ::kill(pid, SIGKILL);
  }
}

// Ctrl+Break typed while the first byte of the copy waits for an lp that
// takes nothing: the wait reads the keyboard, so the Break ends it with
// "*Break*" and the closing wait, not with a printer that is not ready once
// the whole wait has passed.
TEST_F(PcKeysTest, CtrlBreakInThePrintersWaitEndsIt) {
  PtyTerminal term(WithRecordingLp("stall"));
  ASSERT_TRUE(term.WaitForOutput("? "));
  const std::size_t from = term.output().size();
  term.Type(kCtrlPrtSc);
  term.Type("v");
  // The echo of v started lp: the copy waits for it to take the byte.
  ASSERT_TRUE(PollUntil([this] {
    for (const auto& entry : std::filesystem::directory_iterator(lp_record())) {
      if (entry.path().filename().string().rfind("pid.", 0) == 0) return true;
    }
    return false;
  }));
  term.Type(kCtrlPause);
  ASSERT_TRUE(term.WaitForOutput("*Break*", from)) << term.output();
  ASSERT_TRUE(term.WaitForOutput(kHitAnyKey, from)) << term.output();
  EXPECT_EQ(term.output().find(kNotFound, from), std::string::npos) << term.output();
  ASSERT_TRUE(AtKeyWait(term));
  term.Type("x");
  EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
}

// Without lp the printer is not ready: the first byte for it raises "Device
// timeout", the catch-all screen shows, and the run goes on without a copy.
TEST_F(PcKeysTest, WithoutLpThePrinterIsNotReady) {
  PtyOptions options = Options({}, true);
  options.path = (work_dir().parent_path() / "nolp").string();
  PtyTerminal term(options);
  ASSERT_NO_FATAL_FAILURE(SwitchOnAtAPrinterNotReady(term));
  term.Type("v105.trk\r");
  ASSERT_TRUE(term.WaitForOutput(kSentence105)) << term.output();
  ASSERT_TRUE(AtKeyWait(term));
  term.Type(" ");
  term.Type("QUIT\r");
  EXPECT_TRUE(ExitedWith0(term.WaitForExit()));
}

}  // namespace
}  // namespace lapscope_e2e
