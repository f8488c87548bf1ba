#pragma once
// The one record of the pending run-time error, and the rule that decides
// where a raised error goes: to the registered handler, or to the fatal
// report.

#include <cstdint>

#include "errors/run_time_error.h"

namespace lapscope {

struct ErrorState {
  std::uint16_t number = 0;
  FailureLocation location;
  std::uint16_t line_label = 0;
  bool handler_active = false;      // HandlerActive
  bool handler_registered = false;  // the program has one handler, the error trap
};

enum class ErrorRoute { Handler, FatalReport };

// Registers the handler; changes nothing else (HandlerActive and the number
// stay as they are).
void SetErrorHandler(ErrorState& state);

// No error pending, HandlerActive clear, no handler registered.
void ClearErrorState(ErrorState& state);

// Takes a raised error that was caught in the section with the given line
// label. The number is always stored. The handler gets it when the number is
// ordinary, a handler is registered and HandlerActive is clear; it is then
// set. Otherwise HandlerActive is cleared and the fatal report follows.
ErrorRoute TakeError(ErrorState& state, const RunTimeError& error, std::uint16_t line_label);

}  // namespace lapscope
