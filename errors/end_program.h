#pragma once
// The end of the program, on every way out: the orderly end, a fatal report
// and a Break all close the channels, give the terminal back and leave the
// process to exit with status 0.

#include <cstdint>
#include <functional>

#include "errors/error_console.h"
#include "errors/error_state.h"
#include "host/host_clock.h"
#include "host/signal_flags.h"
#include "host/terminal_control.h"

namespace lapscope {

struct ProgramEnding {
  ErrorState& errors;
  ErrorConsole& console;
  TerminalControl& terminal;
  SignalFlags& signals;
  HostClock& clock;  // times the pause before the closing key wait
  // Closes one open channel and returns true, or returns false when none is
  // open. A failure is raised after the channel was freed; so is a Break
  // (ProgramEnd) that came while it waited for another program's lock.
  std::function<bool()> close_next;
};

// The label that failures of the final closing are reported with.
inline constexpr std::uint16_t kClosingLabel = 90;

// The orderly end: the error number to 0, then the closing steps.
void EndProgram(ProgramEnding& ending);

// The error no handler may take: its fatal report, then the closing steps
// with its number kept.
void FailProgram(ProgramEnding& ending, const RunTimeError& error, std::uint16_t line_label);

// A Break: typed keys discarded, "*Break*" where the output stopped, then
// the closing steps with the Break number.
void BreakProgram(ProgramEnding& ending);

}  // namespace lapscope
