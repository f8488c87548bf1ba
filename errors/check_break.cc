#include "errors/check_break.h"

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
  if (!signals_.AnyPending()) return;
  SuspendIfAsked();
  if (TakeBreakOrClose(signals_)) throw ProgramEnd{ProgramEnd::Kind::Break};
  if (signals_.Take(Request::PrinterCopy)) console_.TogglePrinterCopy();
  if (signals_.Take(Request::Pause)) Pause();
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
  // A console gone away is left for the next step, unless a Break ends the
  // wait anyway.
  if (!signals_.Pending(Request::Break)) return;
  TakeBreakOrClose(signals_);
  throw ProgramEnd{ProgramEnd::Kind::Break};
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
