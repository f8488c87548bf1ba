/*
 * Gives the time in milliseconds since the system started and waits for a handle, wake_ or a
 * deadline, whichever comes first; SleepUntil and WaitForInput both go through WaitFor.
 */
#include "host/win/win_clock.h"

#include <io.h>

namespace lapscope {

Millis WinClock::Now() { return static_cast<Millis>(GetTickCount64()); }

bool WinClock::WaitFor(HANDLE handle, std::optional<Millis> deadline) {
  HANDLE handles[2];
  DWORD count = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) handles[count++] = handle;
  if (wake_ != nullptr) handles[count++] = wake_;
  DWORD timeout = INFINITE;
  if (deadline) {
    const Millis left = *deadline - Now();
    timeout = left <= 0 ? 0 : static_cast<DWORD>(left);
  }
  if (count == 0) {
    // With nothing to wait on and no deadline this returns at once instead of sleeping forever.
    Sleep(timeout == INFINITE ? 0 : timeout);
    return false;
  }
  const DWORD r = WaitForMultipleObjects(count, handles, FALSE, timeout);
  // Without a valid handle wake_ takes index 0, so r alone would pass a wake off as the handle's
  // signal.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && r == WAIT_OBJECT_0;
}

void WinClock::SleepUntil(Millis deadline) { WaitFor(nullptr, deadline); }

bool WinClock::WaitForInput(int fd, std::optional<Millis> deadline) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return WaitFor(handle, deadline);
}

}  // namespace lapscope
