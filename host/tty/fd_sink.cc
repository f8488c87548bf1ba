#include "host/tty/fd_sink.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/write_all.h"
#include "host/tty/own_descriptor.h"

namespace lapscope {

FdSink::FdSink(int fd, const Signals* signals) : fd_(fd), signals_(signals) {
  buffer_.reserve(kCapacity);
  struct stat st {};
  if (signals_ == nullptr || fstat(fd, &st) != 0) return;
  if (!S_ISFIFO(st.st_mode) && !(S_ISCHR(st.st_mode) && isatty(fd) == 1)) return;
  own_ = OwnDescriptor(fd, st);
  paced_ = own_ < 0;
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

ssize_t FdSink::WriteSome(std::string_view bytes) const {
  if (!paced_) return write(own_, bytes.data(), bytes.size());
  // No descriptor of its own: at most PIPE_BUF bytes, once poll finds room,
  // which a pipe has for that many, so that the write does not block.
  pollfd p{fd_, POLLOUT, 0};
  const int ready = poll(&p, 1, 0);
  if (ready == 0) errno = EAGAIN;
  if (ready <= 0) return -1;
  return write(fd_, bytes.data(), std::min(bytes.size(), std::size_t{PIPE_BUF}));
}

void FdSink::WriteOut(std::string_view bytes) {
  if (own_ < 0 && !paced_) {
    WriteAll(fd_, bytes);
    return;
  }
  // How often a wait for room looks at the requests: a signal cuts the poll
  // short, this only bounds one that came just before it.
  constexpr int kRoomCheck = 200;
  while (!bytes.empty()) {
    const ssize_t n = WriteSome(bytes);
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
    pollfd p{paced_ ? fd_ : own_, POLLOUT, 0};
    poll(&p, 1, kRoomCheck);
  }
}

}  // namespace lapscope
