// A Ctrl+Break that the terminal reports as a key, typed while a check waits
// for another program's lock: the parts wired as the program wires them
// (the host's console on a pseudo-terminal of the test's own, the file layer
// on real files, CheckBreak in the wait), on a clock whose waits for input
// last until the test types.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"
#include "errors/check_break.h"
#include "errors/run_time_error.h"
#include "files/file_layer.h"
#include "host/host_console.h"
#include "host/posix/posix_files.h"
#include "host/posix/write_all.h"
#include "host/testing/paced_clock.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/pty.h"
#include "host/testing/scoped_working_dir.h"
#include "tests/integration/no_listing.h"

namespace lapscope {
namespace {

enum class Step { Open, Close };

struct Case {
  const char* name;
  std::string_view key;
  Step step;  // the wait: at the open of the log, or at its write-out
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// In the child, on the pseudo-terminal: the log locked by another open file
// while the step waits for it; what ended the wait and the keys taken after
// it go to report. The keyboard is the terminal; the output is not (so no
// start query is asked).
void RunInChild(const Case& c, int report) {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("TERM", "xterm", 1);
  testing::ScopedWorkingDir dir("bk", std::filesystem::temp_directory_path());
  testing::WriteFile("RESULTS.TXT", "old\r\n");

  std::unique_ptr<HostConsole> host = HostConsole::Start(std::make_unique<testing::PacedClock>(true));
  ConsoleSetup setup;
  setup.output_route = OutputRoute::Stream;
  setup.input_route = InputRoute::Keyboard;
  Console console(setup, host->display(), host->out(), host->keys());
  PosixFiles posix;
  testing::NoListing listing;
  FileLayer files(posix, host->clock(), listing, true);
  CheckBreak check_break(host->signals(), console, host->control());
  files.SetBeforeLockWait([report] { WriteAll(report, "waiting\n"); });
  files.SetInLockWait([&check_break] { check_break.InWait(); });
  if (c.step == Step::Close) {
    files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
    files.WriteLine(2, "new");
  }
  const int held = testing::HoldLock((dir.path() / "RESULTS.TXT").string(), testing::HeldLock::OfdWrite);
  std::string end = "none";
  try {
    if (c.step == Step::Open) files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
    if (c.step == Step::Close) files.CloseFile(2);
  } catch (const ProgramEnd& e) {
    end = e.kind == ProgramEnd::Kind::Break ? "break" : "other end";
  } catch (const RunTimeError& e) {
    end = "error " + std::to_string(e.number());
  }
  testing::DropLock(held);
  // The keys typed before the wait and after the Break; each wait for one
  // lasts until the test types.
  std::string keys;
  for (int waits = 0; waits < 20 && keys.size() < 4; ++waits) {
    if (std::optional<PcKey> key = host->keys().TakeKey()) {
      keys += static_cast<char>(key->code);
      continue;
    }
    host->keys().Wait();
  }
  files.CloseAll();
  const bool kept = testing::ReadFile("RESULTS.TXT") == "old\r\n";
  WriteAll(report, end + " keys " + keys + (kept ? " log as it was" : " log written") + "\n");
}

// What the child reported up to the next line end, waiting up to 20 s.
std::string ReadLine(int fd) {
  std::string line;
  char byte = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20'000) <= 0 || read(fd, &byte, 1) != 1 || byte == '\n') return line;
    line += byte;
  }
}

class BreakKeyInLockWaitTest : public ::testing::TestWithParam<Case> {};

// The Break ends the wait there, as a signal does: the open opens nothing,
// the write-out gives up the record. The keys typed before the wait and
// after the Break are held for the key waits, in the order typed.
TEST_P(BreakKeyInLockWaitTest, EndsTheWaitAndTheKeysAroundItStayInOrder) {
  const Case& c = GetParam();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int master = -1;
  const pid_t child = testing::ForkOnPty(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    RunInChild(c, pipe_fds[1]);
    _exit(0);
  }
  close(pipe_fds[1]);
  WriteAll(master, "ab");
  EXPECT_EQ(ReadLine(pipe_fds[0]), "waiting");
  WriteAll(master, std::string(c.key) + "cd");
  EXPECT_EQ(ReadLine(pipe_fds[0]), "break keys abcd log as it was");
  int status = 0;
  waitpid(child, &status, 0);
  close(pipe_fds[0]);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

const Case kCases[] = {
    {"CtrlPauseAtTheOpen", "\x1b[57362;5u", Step::Open},
    {"CtrlScrollLockAtTheOpen", "\x1b[57359;5u", Step::Open},
    {"CtrlPauseAtTheWriteOut", "\x1b[57362;5u", Step::Close},
    {"CtrlScrollLockAtTheWriteOut", "\x1b[57359;5u", Step::Close},
};

INSTANTIATE_TEST_SUITE_P(Waits, BreakKeyInLockWaitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace lapscope
