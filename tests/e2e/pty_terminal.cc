/*
 * Starts a program as the child of a pseudo-terminal and plays the terminal's part from the master
 * side. Output is gathered while a caller types or waits: those methods poll through Read, which
 * appends to one growing buffer and answers the start query once, when its fence first shows up
 * there. The exit status is kept once the child is reaped, which tells the destructor whether a
 * process is left to kill.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/write_all.h"
#include "host/testing/pty.h"

namespace lapscope_e2e {
namespace {

// The fence of lapscope's start query: the question is all out.
constexpr std::string_view kQueryFence = "\x1b[c";

}  // namespace

PtyTerminal::PtyTerminal(const PtyOptions& options) : keyboard_protocol_(options.keyboard_protocol) {
  std::vector<std::string> argv = {options.binary.string()};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<char*> args;
  // These pointers lead into argv's strings, so argv must stay unchanged until the execv.
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t child = lapscope::testing::ForkOnPty(options.rows, options.columns, master_);
  if (child == 0) {
    if (::chdir(options.working_dir.c_str()) != 0) ::_exit(126);
    ::clearenv();
    ::setenv("TERM", "xterm", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("PATH", options.path.c_str(), 1);
    // Set last, so an entry here replaces TERM, LC_ALL or PATH from above.
    for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pid_ = child;
  if (child > 0) slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyTerminal::Read(int timeout_ms) {
  if (!lapscope::testing::ReadSome(master_, timeout_ms, output_)) return false;
  // Searching the whole buffer also finds a fence that was split across two reads.
  if (!answered_ && output_.find(kQueryFence) != std::string::npos) {
    answered_ = true;
    // Row 25, as a terminal whose cursor stood at the bottom.
    std::string answer = "\x1b[25;1R";
    if (keyboard_protocol_) answer += "\x1b[?0u";
    answer += "\x1b[?62c";
    lapscope::WriteAll(master_, answer);
  }
  return true;
}

bool PtyTerminal::TypedAllRead(std::chrono::milliseconds timeout) {
  return PollUntil(
      [&] {
        // Draining the output first lets a child blocked on a full terminal get back to reading
        // its input.
        Read(0);
        int waiting = 0;
        return ::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
      },
      timeout, std::chrono::milliseconds(1));
}

void PtyTerminal::Type(std::string_view bytes) {
  TypedAllRead();
  lapscope::WriteAll(master_, bytes);
}

bool PtyTerminal::WaitForOutput(std::string_view text, std::size_t from, std::chrono::milliseconds timeout) {
  return PollUntil(
      [&] {
        Read(1);
        return output_.find(text, from) != std::string::npos;
      },
      timeout, std::chrono::microseconds(1));
}

std::optional<int> PtyTerminal::WaitForExit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once; another waitpid would fail until the timeout.
  if (status_) return status_;
  PollUntil(
      [&] {
        Read(1);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
      },
      timeout, std::chrono::microseconds(1));
  // What it wrote last.
  while (status_ && Read(10)) {
    // slave_ is still open, so the child's end brings no hangup on the master; an empty poll ends
    // the loop instead.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
  }
  return status_;
}

std::size_t PtyTerminal::Count(std::string_view part) const {
  std::size_t n = 0;
  // Stepping on by one byte counts overlaps: "aa" is found twice in "aaa".
  for (std::size_t at = output_.find(part); at != std::string::npos; at = output_.find(part, at + 1)) ++n;
  return n;
}

}  // namespace lapscope_e2e
