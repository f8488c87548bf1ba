#pragma once
// The one way a test of the host waits for what happens on its own time:
// bytes crossing a pseudo-terminal, a child reading them. It looks again and
// again, a millisecond apart unless told otherwise, until what it waits for holds or a generous
// deadline passes. The deadline only keeps a test that went wrong from
// hanging; it is no claim about speed. Time that the program itself waits
// in runs on a FakeClock instead.

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace lapscope::testing {

inline constexpr std::chrono::milliseconds kGenerousWait{20000};

// True as soon as holds() is; false once the timeout has passed without.
// It looks again every interval (a costly look, such as a capture of a
// terminal, wants a longer one).
template <typename Holds>
bool PollUntil(Holds&& holds, std::chrono::milliseconds timeout = kGenerousWait,
               std::chrono::microseconds interval = std::chrono::milliseconds(1)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// The bytes that wait to be read on fd (a terminal's or a pipe's), -1 when
// it cannot tell.
inline int Waiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// Waits until the reader of fd has taken every byte written to it.
inline bool WaitUntilRead(int fd) {
  return PollUntil([fd] { return Waiting(fd) == 0; });
}

}  // namespace lapscope::testing
