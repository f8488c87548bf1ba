#include "errors/check_break.h"

#include "errors/run_time_error.h"

namespace lapscope {
namespace {

constexpr std::uint8_t kInsertKey = 82;

}  // namespace

void BreakCheck::operator()() {
  if (signals_.Take(Request::Suspend)) {
    console_.Flush();
    terminal_.Suspend();
    console_.Flush();
  }
  if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
  if (signals_.Take(Request::Pause)) Pause();
}

void BreakCheck::Pause() {
  for (;;) {
    if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
    if (auto key = console_.TakeKey()) {
      if (!(key->extended && key->code == kInsertKey)) return;
      continue;
    }
    if (console_.InputEnded()) return;
    console_.WaitForKey();
  }
}

}  // namespace lapscope
