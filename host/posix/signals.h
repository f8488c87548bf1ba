#pragma once
// Signals as requests for the main thread. The handlers only set lock-free
// atomic flags and write a byte to a wake-up pipe, so that a wait in poll()
// returns; everything else happens on the main thread. The one exception is a
// fatal signal, whose handler gives the terminal back (a precomputed string and
// the termios snapshot) before the default action ends the process.

#include <string_view>

#include <termios.h>

#include "host/signal_flags.h"

namespace lapscope {

class Signals final : public SignalFlags {
 public:
  // One instance at a time: the handlers reach it through process globals.
  Signals();
  ~Signals() override;
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // SIGINT, SIGTERM, SIGHUP, SIGQUIT: Break; SIGTSTP: Suspend; SIGWINCH:
  // Resize; SIGPIPE and SIGXFSZ ignored. With a terminal in use, SIGCONT is
  // Continue, and SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and the other
  // signals that end the process give it back before the default action;
  // without one there is nothing to take back or give back, and they keep
  // the dispositions they had.
  void Install(bool terminal_in_use);
  // The dispositions found by Install(), back again. Safe to call twice.
  void Uninstall();

  bool Take(Request request) override;
  bool AnyPending() const override;
  // Whether the request is pending, leaving it so.
  bool Pending(Request request) const;
  // Also wakes a wait, as a signal would.
  void Raise(Request request) override;

  // Readable after a signal arrived; poll() it beside the input.
  int wake_fd() const { return wake_read_; }
  // Empties the pipe (the flags keep what arrived).
  void DrainWake();

  // Stops the process as SIGTSTP by default would, and takes the handler
  // back when it continues.
  void StopSelf();

  // What a fatal signal does before it ends the process: writes reset to
  // out_fd and sets the termios snapshot on tty_fd (-1: none). The string is
  // copied; at most 255 bytes are kept.
  static void SetFatalReset(int out_fd, std::string_view reset);
  static void SetFatalTermios(int tty_fd, const termios& snapshot);

 private:
  int wake_read_ = -1;
  int wake_write_ = -1;
  bool installed_ = false;
  bool terminal_in_use_ = false;
};

}  // namespace lapscope
