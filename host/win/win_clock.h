#pragma once
// The program's waiting clock on Windows: milliseconds of the system's
// monotonic tick, sleeps that the control handler's event cuts short.

#include <windows.h>

#include "host/host_clock.h"

namespace lapscope {

class WinClock final : public HostClock {
 public:
  // wake: the event of the signal flags (WinSignals::wake()), or null.
  explicit WinClock(HANDLE wake) : wake_(wake) {}

  Millis Now() override;
  void SleepUntil(Millis deadline) override;
  // fd is a C runtime descriptor; its handle is waited on.
  bool WaitForInput(int fd, std::optional<Millis> deadline) override;

  // Waits for handle (may be null), the wake event or the deadline; true
  // when the handle was signalled.
  bool WaitFor(HANDLE handle, std::optional<Millis> deadline);

 private:
  HANDLE wake_;
};

}  // namespace lapscope
