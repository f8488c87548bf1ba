#include "files/channels.h"

#include <algorithm>
#include <string_view>

#include "errors/run_time_error.h"
#include "files/host_errors.h"

namespace lapscope {
namespace {

// Another run's write-out holds the lock for the time of one small write.
constexpr Millis kLockPatience = 2000;
constexpr Millis kLockRetryInterval = 1;

// Reads up to len bytes at offset; returns the count read before the end.
std::size_t ReadSome(HostFiles& host, int fd, std::int64_t offset, char* buf, std::size_t len) {
  std::size_t total = 0;
  while (total < len) {
    std::size_t got = 0;
    HostStatus r = host.ReadAt(fd, offset + static_cast<std::int64_t>(total), buf + total, len - total, got);
    if (!r.ok()) RaiseHostError(HostStep::Read, r);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void LockForWriteOut(HostFiles& host, HostClock& clock, int fd, const LockWaitHooks& hooks) {
  const Millis deadline = clock.Now() + kLockPatience;
  for (bool waited = false;; waited = true) {
    bool busy = false;
    if (HostStatus r = host.TryLockExclusive(fd, busy); !r.ok()) RaiseHostError(HostStep::Lock, r);
    if (!busy) return;
    const Millis now = clock.Now();
    if (now >= deadline) RaiseError(ErrorCode::PermissionDenied);
    if (!waited && hooks.show) hooks.show();
    if (hooks.check) hooks.check();
    clock.SleepUntil(std::min(now + kLockRetryInterval, deadline));
  }
}

class WriteOutLock {
 public:
  WriteOutLock(HostFiles& host, HostClock& clock, int fd, AfterWriteOut after, const LockWaitHooks& hooks)
      : host_(host), fd_(fd), after_(after) {
    LockForWriteOut(host, clock, fd, hooks);
  }
  ~WriteOutLock() {
    if (after_ == AfterWriteOut::KeepOpen) host_.Unlock(fd_);
  }
  WriteOutLock(const WriteOutLock&) = delete;
  WriteOutLock& operator=(const WriteOutLock&) = delete;

 private:
  HostFiles& host_;
  int fd_;
  AfterWriteOut after_;
};

// Where this write-out starts. Others may have appended since the open or
// since this channel's last write-out; a record of theirs shorter than the
// 0x1A window must not make a 0x1A of this channel's own bytes the place.
std::int64_t PlaceOfWriteOut(HostFiles& host, const FileChannel& channel, std::int64_t size) {
  if (channel.size_left < 0) return AppendPosition(host, channel.fd, size);
  if (size == channel.size_left) return channel.write_position;
  return AppendPosition(host, channel.fd, size, std::min(channel.write_position, size));
}

bool IsDiskFull(const HostStatus& r) {
  return ErrorForHostFailure(HostStep::Write, r.failure) == ErrorCode::DiskFull;
}

// Special files take what they take; there is nothing to lock or put back.
void WriteOutSpecial(HostFiles& host, FileChannel& channel) {
  std::size_t put = 0;
  HostStatus r = host.WriteAt(channel.fd, 0, channel.buffer.data(), channel.pending, put);
  if (!r.ok()) RaiseHostError(HostStep::Write, r);
  if (put < channel.pending) RaiseError(ErrorCode::DiskFull);
  channel.pending = 0;
}

}  // namespace

std::int64_t AppendPosition(HostFiles& host, int fd, std::int64_t size, std::int64_t from) {
  if (size <= 0) return 0;
  std::int64_t start = std::max<std::int64_t>({size - kEndMarkWindow, from, 0});
  if (start >= size) return size;
  std::array<char, kEndMarkWindow> tail{};
  std::size_t got = ReadSome(host, fd, start, tail.data(), static_cast<std::size_t>(size - start));
  const std::size_t mark = std::string_view(tail.data(), got).find('\x1A');
  if (mark != std::string_view::npos) return start + static_cast<std::int64_t>(mark);
  return size;
}

std::size_t ReadInto(HostFiles& host, int fd, std::int64_t offset, std::string& buffer) {
  std::size_t got = ReadSome(host, fd, offset, buffer.data(), buffer.size());
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
  return got;
}

void WriteOut(HostFiles& host, HostClock& clock, FileChannel& channel, AfterWriteOut after,
              const LockWaitHooks& hooks) {
  if (channel.pending == 0) return;
  if (!channel.regular) {
    WriteOutSpecial(host, channel);
    return;
  }
  WriteOutLock lock(host, clock, channel.fd, after, hooks);
  HostStat st;
  if (HostStatus r = host.Stat(channel.fd, st); !r.ok()) RaiseHostError(HostStep::Write, r);
  channel.write_position = PlaceOfWriteOut(host, channel, st.size);
  channel.size_left = st.size;
  // What the write will cover, so that a disk that takes only part of it
  // leaves no torn record behind.
  std::array<char, kChannelBuffer> kept{};
  std::size_t kept_len = channel.write_position < st.size
                             ? ReadSome(host, channel.fd, channel.write_position, kept.data(), channel.pending)
                             : 0;

  std::size_t put = 0;
  HostStatus written =
      host.WriteAt(channel.fd, channel.write_position, channel.buffer.data(), channel.pending, put);
  if (written.ok() && put == channel.pending) {
    channel.write_position += static_cast<std::int64_t>(put);
    channel.size_left = std::max(st.size, channel.write_position);
    channel.pending = 0;
    return;
  }
  if (!written.ok() && !IsDiskFull(written)) RaiseHostError(HostStep::Write, written);
  if (put > 0) {
    std::size_t back = 0;
    host.WriteAt(channel.fd, channel.write_position, kept.data(), kept_len, back);
  }
  host.Truncate(channel.fd, st.size);
  RaiseError(ErrorCode::DiskFull);
}

}  // namespace lapscope
