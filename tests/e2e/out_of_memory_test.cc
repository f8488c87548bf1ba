// Memory that runs out: lapscope under an address space limit (ulimit -v),
// swept from the lowest limit at which the C library's own start gets the
// program going up to one at which the run goes through. At every limit
// the run goes on or ends in order with exit status 0, never a crash: where
// memory runs out before the main flow can take it as an error, one line on
// standard error and nothing written; where it runs out at the results log,
// the line that names the log, and nothing written.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "host/testing/sanitizer_memory.h"

namespace lapscope_e2e {
namespace {

constexpr char kOutOfMemory[] = "lapscope: out of memory\n";
constexpr char kRecord[] = "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n";
constexpr char kLogNotWritten[] = "lapscope: the results log ";

class OutOfMemoryTest : public LapscopeE2eTest {
 protected:
  struct Limited {
    int wait_status = -1;
    std::string out;
    std::string err;
  };

  // lapscope with the arguments under a limit of kib KiB, in the work
  // directory, its input "x" from a file, its output and errors in files.
  Limited Run(long kib, const std::vector<std::string>& args) {
    WriteWorkFile("in.txt", "x");
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    const std::string binary = LapscopeBinary().string();
    std::vector<std::string> argv_text{binary};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = work_dir().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      const int in = ::open("in.txt", O_RDONLY);
      const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0) ::_exit(127);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      const rlim_t bytes = static_cast<rlim_t>(kib) * 1024;
      const struct rlimit limit = {bytes, bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    Limited result;
    if (pid > 0) ::waitpid(pid, &result.wait_status, 0);
    result.out = ReadWorkFile("out.txt");
    result.err = ReadWorkFile("err.txt");
    return result;
  }
};

TEST_F(OutOfMemoryTest, AtEveryLimitTheRunEndsInOrder) {
#if defined(LAPSCOPE_SANITIZER_MEMORY)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more room than the limits leave";
#else
  constexpr long kStep = 16;
  constexpr long kMost = 256 * 1024;
  // Below the lowest limit at which --version answers, the C library's
  // start fails before any of the program runs; a few steps over it, so
  // that the randomised layout of the address space cannot tip a run under.
  long lowest = 0;
  for (long kib = 256; kib <= kMost && lowest == 0; kib += kStep) {
    const Limited version = Run(kib, {"--version"});
    if (WIFEXITED(version.wait_status) && WEXITSTATUS(version.wait_status) == 0 && !version.out.empty()) {
      lowest = kib;
    }
  }
  if (lowest == 0) GTEST_SKIP() << "no address space limit that lets the program start";
  // Past the first limit that lets the run through, a mebibyte more: the
  // places where memory runs out move as the limit grows.
  int ended_short = 0;
  long went_through = 0;
  for (long kib = lowest + 4 * kStep; kib <= kMost && (went_through == 0 || kib <= went_through + 1024);
       kib += kStep) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const Limited run = Run(kib, {"V105.TRK"});
    ASSERT_TRUE(WIFEXITED(run.wait_status)) << "ended by signal " << WTERMSIG(run.wait_status) << "\n"
                                            << run.err;
    ASSERT_EQ(WEXITSTATUS(run.wait_status), 0) << run.err;
    const std::string log = ReadWorkFile("RESULTS.TXT");
    if (run.err == kOutOfMemory) {
      ++ended_short;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(log, "");
      continue;
    }
    // Memory that ran out at the log (a longer path takes more of it): the
    // one line that names the log, and nothing written.
    if (run.err.rfind(kLogNotWritten, 0) == 0) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      EXPECT_NE(run.err.find(" could not be written: "), std::string::npos) << run.err;
      EXPECT_EQ(log, "");
      continue;
    }
    EXPECT_EQ(run.err, "");
    // Gone through, or taken by the main flow as its error (the log then
    // holds no record, or all of it).
    if (went_through == 0 && log == kRecord &&
        run.out.find("GENTLEMEN, START YOUR ENGINES!") != std::string::npos) {
      went_through = kib;
    }
  }
  EXPECT_NE(went_through, 0) << "no limit up to " << kMost << " KiB let the run go through";
  RecordProperty("limits_ended_short", ended_short);
#endif
}

}  // namespace
}  // namespace lapscope_e2e
