#include "host/tty/stream_keys.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace lapscope {

StreamKeys::~StreamKeys() {
  const std::size_t unused = filled_ - taken_ + dropped_;
  // A pipe cannot be sought (ESPIPE): what it gave is gone.
  if (unused > 0) lseek(fd_, -static_cast<off_t>(unused), SEEK_CUR);
}

void StreamKeys::Fill() {
  if (ended_) return;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    break;
  }
  if (out_ != nullptr) out_->Flush();
  const ssize_t n = read(fd_, chunk_.get(), kChunk);
  if (n > 0) {
    filled_ = static_cast<std::size_t>(n);
    dropped_ = 0;
  } else {
    filled_ = 0;
    // A read error ends the input as its end does.
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
  }
  taken_ = 0;
}

std::optional<PcKey> StreamKeys::TakeKey() {
  if (taken_ == filled_) Fill();
  if (taken_ == filled_) return std::nullopt;
  return PcKey{false, static_cast<std::uint8_t>(chunk_[taken_++])};
}

void StreamKeys::Wait() {
  if (taken_ < filled_ || ended_) return;
  clock_.WaitForInput(fd_, std::nullopt);
}

}  // namespace lapscope
