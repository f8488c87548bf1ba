#pragma once
// The clock of a child on a pseudo-terminal whose other side is the test:
// while held, a wait for input lasts until input comes, however long the
// test takes to send it, and the time stands still; otherwise a wait with
// nothing to read ends at its deadline at once, as a FakeClock's does. So a
// reply is in time or late as the test decides, never as the machine's
// load does. (A held wait gives up after a generous 20 s, so that a test
// that went wrong fails instead of hanging.)

#include <poll.h>

#include <algorithm>
#include <optional>

#include "host/host_clock.h"

namespace lapscope::testing {

class PacedClock final : public HostClock {
 public:
  explicit PacedClock(bool held_at_start) : held(held_at_start) {}

  Millis Now() override { return now_; }
  void SleepUntil(Millis deadline) override { now_ = std::max(now_, deadline); }
  bool WaitForInput(int fd, std::optional<Millis> deadline) override {
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, held ? 20'000 : 0) > 0) return true;
    }
    if (deadline) now_ = std::max(now_, *deadline);
    return false;
  }

  bool held;

 private:
  Millis now_ = 1'000'000;
};

}  // namespace lapscope::testing
