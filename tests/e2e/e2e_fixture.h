#pragma once
// The base of every end-to-end test: a fresh temporary directory per test,
// with a copy of samples/ as the working directory (so RESULTS.TXT never
// lands in the source tree and tests running side by side never share one),
// and lapscope on the PATH of the test's terminal.
//
// <root> is $TMPDIR/LSE2E/<8 random upper-case letters and digits>.
//
//   <root>/work   the working directory: V102.TRK, V103.TRK, V105.TRK,
//                 BADTRACK.TRK and nothing else at start
//   <root>/bin    lapscope: a link to the binary under test

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "redirected_run.h"
#include "tmux_session.h"

namespace lapscope_e2e {

// The binary under test and the samples folder, as the build passes them.
std::filesystem::path LapscopeBinary();
std::filesystem::path SamplesDir();

// The track files copied into every work directory.
inline const std::vector<std::string> kSampleTracks = {"V102.TRK", "V103.TRK", "V105.TRK", "BADTRACK.TRK"};

// Waits for the exit status that a test's command line echoes: a row that
// begins with "rc=" (the command line itself holds "rc=$?" further along).
bool WaitForStatus(TmuxSession& tmux, std::chrono::milliseconds timeout = kDefaultWait);

// Waits until the process sleeps in a wait for input that has no deadline
// (poll or ppoll without a timeout, from /proc/<pid>/syscall): a key wait,
// past any pause before it, where a key is taken and not thrown away. False
// once the process is gone or the timeout passed.
bool WaitForKeyWait(pid_t pid, std::chrono::milliseconds timeout = kDefaultWait);

// The state letter of /proc/<pid>/stat ('T' while stopped, 'Z' a zombie); 0
// once the process has gone.
char ProcessState(pid_t pid);

// One value of /proc/<pid>/<file>: the number after the label ("VmHWM:" of
// status, "rchar:" or "wchar:" of io); -1 when there is none, or the process
// has gone.
long ProcValue(pid_t pid, const char* file, const std::string& label);

// The writing end of a FIFO, opened once a reader holds the reading end: the
// FIFO is polled without blocking, so a reader that never comes fails the
// wait instead of hanging the test. -1 when none came before the timeout.
int OpenFifoWhenRead(const std::filesystem::path& fifo, std::chrono::milliseconds timeout = kDefaultWait);

class LapscopeE2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& work_dir() const { return work_dir_; }
  const std::filesystem::path& bin_dir() const { return bin_dir_; }

  // lapscope with the arguments, in work_dir(), with both streams
  // redirected: stdin holds the bytes given (nullopt: /dev/null).
  RunResult RunLapscope(const std::vector<std::string>& args,
                        std::optional<std::string> stdin_bytes = std::nullopt);

  // A terminal of the given size whose shell stands in work_dir() with
  // lapscope on its PATH. Fails the test (and returns nullptr) when tmux
  // cannot start.
  std::unique_ptr<TmuxSession> StartSession(int columns = 80, int rows = 25);

  // The lapscope process whose working directory is work_dir(); 0 when none
  // runs (yet).
  pid_t RunningLapscope() const;

  // Waits for the key wait of the lapscope running in work_dir() and sends
  // the key there; false when it does not come to wait.
  bool PressAtKeyWait(TmuxSession& tmux, const std::string& key) const;

  // Files of the work directory, by name relative to it.
  bool WorkFileExists(const std::string& name) const;
  std::string ReadWorkFile(const std::string& name) const;  // "" when missing
  void WriteWorkFile(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_dir_;
  std::filesystem::path bin_dir_;
};

// A test run in terminals of 25 rows and of the common 24, where the
// screen's row 25 is not shown: StartSession(80, rows()).
class TerminalRowsTest : public LapscopeE2eTest, public ::testing::WithParamInterface<int> {
 protected:
  int rows() const { return GetParam(); }
};

inline std::string RowsName(const ::testing::TestParamInfo<int>& param_info) {
  return std::to_string(param_info.param) + "rows";
}

#define LAPSCOPE_AT_25_AND_24_ROWS(suite) \
  INSTANTIATE_TEST_SUITE_P(Terminals, suite, ::testing::Values(25, 24), RowsName)

}  // namespace lapscope_e2e
