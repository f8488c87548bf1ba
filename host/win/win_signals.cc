#include "host/win/win_signals.h"

namespace lapscope {
namespace {

WinSignals* g_signals = nullptr;

// Windows ends a console program about 5 s after a close event reaches its
// handler; the run has until a little before then to give the console back.
// The longest it takes: a close as the write-out of the log begins to wait
// for another program's lock, which runs its course (2 s), then the Break's
// end with its quarter-second pause before the closing key wait (which a
// console going away ends at once): about 2.3 s.
constexpr DWORD kCloseGraceMs = 4500;

}  // namespace

WinSignals::WinSignals()
    : wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WinSignals::~WinSignals() {
  Uninstall();
  if (g_signals == this) g_signals = nullptr;
  CloseHandle(wake_);
  CloseHandle(ended_);
}

void WinSignals::Install() {
  if (installed_) return;
  g_signals = this;
  installed_ = SetConsoleCtrlHandler(&WinSignals::OnControl, TRUE) != 0;
}

void WinSignals::Uninstall() {
  SetEvent(ended_);
  if (!installed_) return;
  SetConsoleCtrlHandler(&WinSignals::OnControl, FALSE);
  installed_ = false;
}

BOOL WINAPI WinSignals::OnControl(DWORD event) {
  WinSignals* self = g_signals;
  if (self == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: self->Raise(Request::Break); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The run ends as a Break's does, once a wait for another program's
      // lock on the log has run its course; its closing steps then wait for
      // no key.
      self->Raise(Request::Close);
      self->closing_.store(true);
      // Returning lets Windows end the process at once: hold it until the
      // run has given the console back.
      WaitForSingleObject(self->ended_, kCloseGraceMs);
      return TRUE;
    default: return FALSE;
  }
}

bool WinSignals::Take(Request request) {
  const bool was = pending_[static_cast<int>(request)].exchange(false);
  if (!AnyPending()) {
    ResetEvent(wake_);
    // A request raised between the look and the reset keeps its wake-up.
    if (AnyPending()) SetEvent(wake_);
  }
  return was;
}

bool WinSignals::AnyPending() const {
  for (const auto& p : pending_) {
    if (p.load()) return true;
  }
  return false;
}

bool WinSignals::Pending(Request request) const { return pending_[static_cast<int>(request)].load(); }

void WinSignals::Raise(Request request) {
  pending_[static_cast<int>(request)].store(true);
  SetEvent(wake_);
}

}  // namespace lapscope
