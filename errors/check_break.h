#pragma once
// CheckBreak, made before every step of the main flow and in every pass of a
// key wait: it acts on a pending suspend, Break (a console gone away is one),
// printer copy switch or pause request.

#include "errors/error_console.h"
#include "host/signal_flags.h"
#include "host/terminal_control.h"

namespace lapscope {

class CheckBreak {
 public:
  CheckBreak(SignalFlags& signals, ErrorConsole& console, TerminalControl& terminal)
      : signals_(signals), console_(console), terminal_(terminal) {}

  // A Break throws ProgramEnd{Break}; the catcher writes "*Break*" and ends
  // the program. A pause waits for the next key other than the lock and
  // shift keys (a terminal reports none of those but Insert) and consumes it;
  // a Break during the pause acts at once. A suspend stops the process until
  // the shell continues it.
  void operator()();
  // The suspend alone: the stop is honoured there too.
  void SuspendIfAsked();
  // For a wait that reads no keys (another program's lock): a suspend stops
  // the process, a Break throws ProgramEnd{Break} as at a step; a pause and
  // the printer copy's switch wait for the next check of a step. So does a
  // console gone away (Request::Close): the wait is bounded, well within the
  // time left to the run, and its end decides whether the record is
  // written, so it runs its course; the next step acts on it as a Break.
  // What waits for the next step is taken from the signal flags and held
  // here, so that nothing pending cuts the wait's sleeps short.
  void InWait();

 private:
  void Pause();

  // The requests that a wait took for the next step.
  struct Held {
    bool close = false;
    bool printer_copy = false;
    bool pause = false;
    bool any() const { return close || printer_copy || pause; }
  };

  SignalFlags& signals_;
  ErrorConsole& console_;
  TerminalControl& terminal_;
  Held held_;
};

}  // namespace lapscope
