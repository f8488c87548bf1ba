#pragma once
// What a test reads of another process in /proc (its stat, status, syscall,
// io). The process may end at any moment, between the open and the read
// too: the read then fails with ESRCH, which a std::ifstream read through
// istreambuf_iterator turns into an exception out of the test. Read here, a
// process that has gone (or is going) is no text at all, which each caller
// takes as ended.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace lapscope::testing {

// The rest of the open file fd, then closed; empty when a read fails.
inline std::string ReadToEndAndClose(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text.clear();
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// /proc/<pid>/<name>; empty once the process has gone.
inline std::string ReadProcFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? std::string() : ReadToEndAndClose(fd);
}

}  // namespace lapscope::testing
