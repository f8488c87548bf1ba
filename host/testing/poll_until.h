#pragma once
// The one way a test waits for what happens on its own time, of the host's
// parts and end to end alike: bytes crossing a pseudo-terminal, a child
// reading them, a pane showing a screen. It looks again and again until what
// it waits for holds or a generous deadline passes. The deadline only keeps
// a test that went wrong from hanging, far beyond what the slowest machine
// needs (a run under the sanitizers, with every test side by side); it is no
// claim about speed. Time that the program itself waits in runs on a
// FakeClock instead.

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace lapscope::testing {

inline constexpr std::chrono::milliseconds kGenerousWait{20000};
// How far apart the looks are: most end-to-end looks capture a pane or read
// /proc, and come 20 ms apart; a cheap one (a byte count, a wait status)
// may come every millisecond.
inline constexpr std::chrono::microseconds kCostlyLook = std::chrono::milliseconds(20);
inline constexpr std::chrono::microseconds kCheapLook = std::chrono::milliseconds(1);

// True as soon as holds() is; false once the timeout has passed without.
template <typename Holds>
bool PollUntil(Holds&& holds, std::chrono::milliseconds timeout = kGenerousWait,
               std::chrono::microseconds interval = kCostlyLook) {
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
  return PollUntil([fd] { return Waiting(fd) == 0; }, kGenerousWait, kCheapLook);
}

}  // namespace lapscope::testing

// The end-to-end tests' own names for the same.
namespace lapscope_e2e {

using lapscope::testing::PollUntil;
// The deadline of every wait that names none.
inline constexpr std::chrono::milliseconds kDefaultWait = lapscope::testing::kGenerousWait;

}  // namespace lapscope_e2e
