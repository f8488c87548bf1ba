#pragma once
// What the program took over from the host at start, and gives back.

namespace lapscope {

class TerminalControl {
 public:
  virtual ~TerminalControl() = default;
  // Job control stop (SIGTSTP): the terminal as it was before the run, the
  // process stopped; on continuing, raw mode and the start sequences again,
  // and the next frame redraws the whole screen.
  virtual void Suspend() = 0;
  // The end of the program: pending terminal replies read, scroll region,
  // attributes, cursor shape and visibility, key modes and termios exactly
  // as before the run; signal handling given back. Safe to call twice.
  virtual void Restore() = 0;
  // True while the program, continued in the background, waits to be in
  // the terminal's foreground again: until then no key can reach it.
  virtual bool Away() = 0;
};

}  // namespace lapscope
