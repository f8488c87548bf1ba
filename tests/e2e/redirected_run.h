#pragma once
// Runs a program with all three standard streams redirected to files, the way
// a script or a pipe runs lapscope: no terminal anywhere. The child gets a
// session of its own (setsid), so it cannot reach the terminal of whoever
// runs the tests through /dev/tty either.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/testing/poll_until.h"

namespace lapscope_e2e {

struct RunOptions {
  // Bytes the child reads on standard input; nullopt gives it /dev/null.
  // Either way the input ends after them.
  std::optional<std::string> stdin_bytes;
  // The child's working directory; empty keeps the caller's.
  std::filesystem::path working_dir;
  // Set (or replace) in the child's environment, which is otherwise the
  // caller's without what would make a run depend on whoever runs the
  // tests: the locale (LANG, LANGUAGE, LC_*), TERM, COLUMNS and LINES. A
  // child thus runs in the C locale unless a test sets one here.
  std::vector<std::pair<std::string, std::string>> set_env;
  // Removed from the child's environment.
  std::vector<std::string> unset_env;
  // The child's process group is killed (SIGKILL) when it runs longer: a
  // safety net against a run that hangs, not a limit on its speed.
  std::chrono::milliseconds timeout = kDefaultWait;
};

struct RunResult {
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool exited = false;  // ended by exit(); exit_status is valid
  int exit_status = -1;
  int term_signal = 0;     // the signal that ended it, when !exited
  bool timed_out = false;  // killed by the timeout

  // "exit 0", "signal 9 (timed out)", ...: for failure messages.
  std::string Describe() const;
};

// Runs argv[0] (a path, not searched in PATH) with the arguments argv[1..].
// Failures of the harness itself (no such binary, fork failure) show as
// exit status 127 with a message on stderr_bytes.
RunResult RunRedirected(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace lapscope_e2e
