#pragma once
// The one way an end-to-end test waits: it looks again and again, a few
// milliseconds apart, until what it waits for holds or a generous deadline
// passes. Nothing here sleeps for a fixed time in the hope that something
// happened meanwhile, and no deadline is a claim about speed: it only keeps
// a test that went wrong from hanging, so it is far beyond what the slowest
// machine needs (a run under the sanitizers, with every test side by side).

#include <chrono>
#include <utility>

#include "host/testing/poll_until.h"

namespace lapscope_e2e {

// The deadline of every wait that names none.
inline constexpr std::chrono::milliseconds kDefaultWait = lapscope::testing::kGenerousWait;

// True as soon as holds() is; false once the timeout has passed without.
// Most looks here capture a pane or read /proc: 20 ms apart by default.
template <typename Holds>
bool PollUntil(Holds&& holds, std::chrono::milliseconds timeout = kDefaultWait,
               std::chrono::microseconds interval = std::chrono::milliseconds(20)) {
  return lapscope::testing::PollUntil(std::forward<Holds>(holds), timeout, interval);
}

}  // namespace lapscope_e2e
