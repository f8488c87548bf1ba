#pragma once
// What arrives from outside the main thread: requests set by signal handlers
// (or by the key decoder) and acted on by the main thread only.

namespace lapscope {

enum class Request {
  Break,        // SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal's Ctrl+Break
  Pause,        // a Pause key reported by the terminal
  Suspend,      // SIGTSTP
  Resize,       // SIGWINCH
  Continue,     // SIGCONT, whatever stopped the process (with a terminal in use)
  PrinterCopy,  // the terminal's Ctrl+PrtSc: the printer copy switched
  Close,        // the console went away under the run (its window closed,
                // logoff, shutdown): a Break that lets a bounded wait whose
                // end decides whether a record is written run its course
};

// How many requests there are: the size of a table of them.
inline constexpr int kRequestCount = static_cast<int>(Request::Close) + 1;

class SignalFlags {
 public:
  virtual ~SignalFlags() = default;
  // True when the request was pending; clears it.
  virtual bool Take(Request request) = 0;
  // True when any request is pending; clears none. A look cheap enough for
  // every step of the program, before the takes that act on one.
  virtual bool AnyPending() const = 0;
  // Whether the request is pending, leaving it so: for a wait in the host
  // that gives up early for a request acted on after it (a Break).
  virtual bool Pending(Request request) const = 0;
  // Sets a request from the main thread (the PC keys that the terminal
  // reports: Ctrl+Break, Pause, Ctrl+PrtSc).
  virtual void Raise(Request request) = 0;
};

}  // namespace lapscope
