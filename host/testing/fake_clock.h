#pragma once
// A HostClock whose time moves only when the program sleeps: a sleep ends at
// its deadline at once, unless the test lets a signal cut it short. Input is
// the real descriptor's, looked at without waiting (on Windows, where the
// tests wait on no descriptor, never there).

#ifndef _WIN32
#include <poll.h>
#endif

#include <functional>
#include <optional>

#include "host/host_clock.h"

namespace lapscope {

class FakeClock : public HostClock {
 public:
  Millis Now() override { return now; }

  void SleepUntil(Millis deadline) override {
    ++sleeps;
    if (on_sleep && on_sleep()) return;  // cut short: the time stays
    if (now < deadline) now = deadline;
  }

  bool WaitForInput(int fd, std::optional<Millis> deadline) override {
    ++sleeps;
#ifndef _WIN32
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) return true;
    }
#else
    (void)fd;
#endif
    if (on_sleep && on_sleep()) return false;
    if (deadline && now < *deadline) now = *deadline;
    return false;
  }

  Millis now = 1'000'000;
  int sleeps = 0;
  // Runs at every sleep, before the time moves; true when a signal's wake-up
  // is to end the sleep there.
  std::function<bool()> on_sleep;
};

}  // namespace lapscope
