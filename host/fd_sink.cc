#include "host/fd_sink.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/write_all.h"

namespace lapscope {

FdSink::FdSink(int fd, const Signals* signals) : fd_(fd), signals_(signals) {
  buffer_.reserve(kCapacity);
  struct stat st {};
  if (signals_ == nullptr || fstat(fd, &st) != 0) return;
  if (!S_ISFIFO(st.st_mode) && !(S_ISCHR(st.st_mode) && isatty(fd) == 1)) return;
  // Another open of the same pipe or terminal: its O_NONBLOCK is the
  // program's alone, where setting it on the descriptor it was given would
  // change it for every other program that shares that descriptor (the
  // shell's terminal). Where it cannot be had (no /proc), the writes block
  // as before.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  own_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

FdSink::~FdSink() {
  if (own_ >= 0) close(own_);
}

void FdSink::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kCapacity) Flush();
  if (bytes.size() >= kCapacity) {
    WriteOut(bytes);
  } else {
    buffer_ += bytes;
  }
}

void FdSink::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

void FdSink::WriteOut(std::string_view bytes) {
  if (own_ < 0) {
    WriteAll(fd_, bytes);
    return;
  }
  // How often a wait for room looks at the requests: a signal cuts the poll
  // short, this only bounds one that came just before it.
  constexpr int kRoomCheck = 200;
  while (!bytes.empty()) {
    const ssize_t n = write(own_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A failed write is ignored, as the system ignores it.
    if (n == 0 || errno != EAGAIN) return;
    if (given_up_ || signals_->Pending(Request::Break)) {
      given_up_ = true;
      return;
    }
    pollfd p{own_, POLLOUT, 0};
    poll(&p, 1, kRoomCheck);
  }
}

}  // namespace lapscope
