// The one way an end-to-end test waits: it looks again and again, a few
// milliseconds apart, until what it waits for holds or a generous deadline
// passes. Nothing here sleeps for a fixed time in the hope that something
// happened meanwhile.
#ifndef LAPSCOPE_TESTS_E2E_POLL_UNTIL_H_
#define LAPSCOPE_TESTS_E2E_POLL_UNTIL_H_

#include <chrono>
#include <thread>

namespace lapscope_e2e {

// True as soon as holds() is; false once the timeout has passed without.
template <typename Holds>
bool PollUntil(Holds&& holds, std::chrono::milliseconds timeout,
               std::chrono::microseconds interval = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace lapscope_e2e

#endif  // LAPSCOPE_TESTS_E2E_POLL_UNTIL_H_
