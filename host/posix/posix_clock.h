#pragma once
// HostClock on CLOCK_MONOTONIC and poll(), woken by the signals' wake-up
// pipe.

#include "host/host_clock.h"

namespace lapscope {

class Signals;

class PosixClock final : public HostClock {
 public:
  // Without signals, only the deadline (or the input) ends a sleep.
  explicit PosixClock(Signals* signals = nullptr) : signals_(signals) {}

  Millis Now() override;
  void SleepUntil(Millis deadline) override;
  bool WaitForInput(int fd, std::optional<Millis> deadline) override;

 private:
  // Polls fd (when >= 0) and the wake-up until the deadline; true when fd
  // is ready.
  bool Sleep(int fd, std::optional<Millis> deadline);

  Signals* signals_;
};

}  // namespace lapscope
