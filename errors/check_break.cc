#include "errors/check_break.h"

#include <utility>

#include "errors/run_time_error.h"
#include "host/extended_codes.h"

namespace lapscope {
namespace {

// A Break, or the console gone away (acted on as one): both are taken, so
// that neither is left to wake the waits of the end.
bool TakeBreakOrClose(SignalFlags& signals) {
  const bool broke = signals.Take(Request::Break);
  return signals.Take(Request::Close) || broke;
}

}  // namespace

void CheckBreak::operator()() {
  // Nearly always nothing is pending: one look, not a take of each request.
  if (!signals_.AnyPending() && !held_.any()) return;
  SuspendIfAsked();
  const Held held = std::exchange(held_, {});
  if (TakeBreakOrClose(signals_) || held.close) throw ProgramEnd{ProgramEnd::Kind::Break};
  if (signals_.Take(Request::PrinterCopy) || held.printer_copy) console_.TogglePrinterCopy();
  if (signals_.Take(Request::Pause) || held.pause) Pause();
}

void CheckBreak::SuspendIfAsked() {
  if (!signals_.Take(Request::Suspend)) return;
  console_.Flush();
  terminal_.Suspend();
  console_.Flush();
}

void CheckBreak::InWait() {
  if (!signals_.AnyPending()) return;
  SuspendIfAsked();
  if (signals_.Pending(Request::Break)) {
    TakeBreakOrClose(signals_);
    held_ = {};
    throw ProgramEnd{ProgramEnd::Kind::Break};
  }
  // What the next step acts on is taken and held here: a request left
  // pending would keep waking the wait's sleeps (a host's wake-up stays
  // set until its request is taken), and the wait would spin.
  held_.close = signals_.Take(Request::Close) || held_.close;
  held_.printer_copy = signals_.Take(Request::PrinterCopy) || held_.printer_copy;
  held_.pause = signals_.Take(Request::Pause) || held_.pause;
}

void CheckBreak::Pause() {
  for (;;) {
    SuspendIfAsked();
    if (TakeBreakOrClose(signals_)) throw ProgramEnd{ProgramEnd::Kind::Break};
    if (auto key = console_.TakeKey()) {
      if (*key != ExtendedKey(ext::kIns)) return;
      continue;
    }
    if (console_.InputEnded()) return;
    console_.WaitForKey();
  }
}

}  // namespace lapscope
