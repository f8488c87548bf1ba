#include "errors/end_program.h"

#include "errors/fatal_report.h"
#include "errors/run_time_error.h"

namespace lapscope {
namespace {

// Long enough for a key still held down from the last action to be
// released (and discarded) before the wait.
constexpr Millis kExitPause = 250;

void ExitKeyWait(ProgramEnding& ending) {
  ErrorConsole& console = ending.console;
  console.WriteStraight("\r\nHit any key to return to system");
  // The pause lasts its full time whatever wakes the program (a signal's
  // wake-up, the Break's own among them): a request that came meanwhile is
  // acted on below, once the keys typed until then are gone.
  const Millis pause_end = ending.clock.Now() + kExitPause;
  while (ending.clock.Now() < pause_end) ending.clock.SleepUntil(pause_end);
  console.DiscardKeys();
  // Continued in the background, the program has no keyboard until it is
  // brought back, and what ends it there (the shell's kill of a stopped
  // job) must not wait for that: the wait ends.
  while (!ending.terminal.Away() && !console.TakeKey() && !ending.signals.Take(Request::Break) &&
         !ending.signals.Take(Request::Close) && !console.InputEnded()) {
    if (ending.signals.Take(Request::Suspend)) ending.terminal.Suspend();
    console.WaitForKey();
  }
  console.WriteStraight("\r\n");
}

void BreakMark(ProgramEnding& ending) {
  ending.console.DiscardKeys();
  ending.console.WriteStraight("*Break*");
  ending.errors.number = kBreakNumber;
}

// Every channel is closed even when some cannot write out their data: each
// failure is reported and the closing goes on with the rest. A Break in a
// channel's wait for another program's lock gives up that channel's data
// (the channel is closed): the closing then goes on as a Break's does.
void CloseChannels(ProgramEnding& ending) {
  for (;;) {
    try {
      if (!ending.close_next()) return;
    } catch (const RunTimeError& error) {
      ending.errors.number = error.number();
      ending.console.WriteStraight(FatalReport(error.number(), kClosingLabel, error.location()));
    } catch (const ProgramEnd&) {
      if (ending.errors.number != kBreakNumber) BreakMark(ending);
    }
  }
}

void ClosingSteps(ProgramEnding& ending) {
  ending.errors.handler_active = true;
  CloseChannels(ending);
  if (ending.errors.number != 0 && ending.console.KeyboardAndScreen()) ExitKeyWait(ending);
  ending.console.Finish();
  ending.terminal.Restore();
}

}  // namespace

void EndProgram(ProgramEnding& ending) {
  ending.errors.number = 0;
  ClosingSteps(ending);
}

void FailProgram(ProgramEnding& ending, const RunTimeError& error, std::uint16_t line_label) {
  ending.errors.number = error.number();
  ending.errors.handler_active = false;
  ending.console.WriteStraight(FatalReport(error.number(), line_label, error.location()));
  ClosingSteps(ending);
}

void BreakProgram(ProgramEnding& ending) {
  BreakMark(ending);
  ClosingSteps(ending);
}

}  // namespace lapscope
