/*
 * Gives monotonic time in milliseconds and waits built on one poll() call, which watches the
 * signals' wake-up pipe beside the caller's descriptor. A wait may end before its deadline, so
 * callers look at the clock again.
 */
#include "host/posix/posix_clock.h"

#include <algorithm>
#include <ctime>

#include <poll.h>

#include "host/posix/signals.h"

namespace lapscope {

Millis PosixClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Millis>(ts.tv_sec) * 1000 + static_cast<Millis>(ts.tv_nsec / 1'000'000);
}

bool PosixClock::Sleep(int fd, std::optional<Millis> deadline) {
  pollfd p[2] = {{-1, POLLIN, 0}, {fd, POLLIN, 0}};
  if (signals_ != nullptr) p[0].fd = signals_->wake_fd();
  int timeout = -1;
  // Clamped so the int holds it: a deadline 90,000 ms away polls for 60,000 at most, a past one
  // for 0.
  if (deadline) timeout = static_cast<int>(std::clamp<Millis>(*deadline - Now(), 0, 60'000));
  // poll() skips the entries with a negative descriptor.
  if (poll(p, 2, timeout) <= 0) return false;
  if ((p[0].revents & POLLIN) != 0) signals_->DrainWake();
  return fd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void PosixClock::SleepUntil(Millis deadline) {
  if (Now() < deadline) Sleep(-1, deadline);
}

bool PosixClock::WaitForInput(int fd, std::optional<Millis> deadline) { return Sleep(fd, deadline); }

}  // namespace lapscope
