#pragma once
// The requests from outside the main thread on Windows: the console control
// handler sets the Break request (Ctrl+Break, Ctrl+C where the console still
// sends it) or the Close request (the close of the console window, logoff,
// shutdown), and an event that every wait of the program watches.

#include <windows.h>

#include <atomic>

#include "host/signal_flags.h"

namespace lapscope {

class WinSignals final : public SignalFlags {
 public:
  WinSignals();
  ~WinSignals() override;
  WinSignals(const WinSignals&) = delete;
  WinSignals& operator=(const WinSignals&) = delete;

  // Installs the control handler (once per process: the handler reaches
  // this object through a static pointer). Uninstall takes it away again
  // and lets a close that waits for the end go on.
  void Install();
  void Uninstall();

  bool Take(Request request) override;
  bool AnyPending() const override;
  bool Pending(Request request) const override;
  void Raise(Request request) override;

  // Set whenever a request is raised (manual reset: Take clears it once no
  // request is left). Waits watch it beside their own handle.
  HANDLE wake() const { return wake_; }

  // The console is going away (its window closed, the user logging off,
  // the system shutting down): no key can come any more.
  bool Closing() const { return closing_.load(); }

  // The control handler, which Windows calls on a thread of its own.
  static BOOL WINAPI OnControl(DWORD event);

 private:
  std::atomic<bool> pending_[kRequestCount] = {};
  std::atomic<bool> closing_ = false;
  HANDLE wake_;
  // Set at the end of the run: a close, logoff or shutdown holds the
  // handler (and so the process) until then, within the time Windows gives.
  HANDLE ended_;
  bool installed_ = false;
};

}  // namespace lapscope
