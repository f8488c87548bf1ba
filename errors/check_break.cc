#include "errors/check_break.h"

#include "errors/run_time_error.h"
#include "host/extended_codes.h"

namespace lapscope {

void CheckBreak::operator()() {
  // Nearly always nothing is pending: one look, not a take of each request.
  if (!signals_.AnyPending()) return;
  SuspendIfAsked();
  if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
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
  if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
}

void CheckBreak::Pause() {
  for (;;) {
    SuspendIfAsked();
    if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
    if (auto key = console_.TakeKey()) {
      if (*key != ExtendedKey(ext::kIns)) return;
      continue;
    }
    if (console_.InputEnded()) return;
    console_.WaitForKey();
  }
}

}  // namespace lapscope
