/*
 * Records a raised error in the caller's ErrorState and routes it, using handler_active to stop a
 * handler from being re-entered.
 */
#include "errors/error_state.h"

namespace lapscope {

void SetErrorHandler(ErrorState& state) { state.handler_registered = true; }

void ClearErrorState(ErrorState& state) { state = ErrorState{}; }

ErrorRoute TakeError(ErrorState& state, const RunTimeError& error, std::uint16_t line_label) {
  state.number = error.number();
  state.location = error.location();
  state.line_label = line_label;
  if (IsOrdinary(error.number()) && state.handler_registered && !state.handler_active) {
    state.handler_active = true;
    return ErrorRoute::Handler;
  }
  // Error 75 raised while handling 53 lands here, although 75 is ordinary.
  state.handler_active = false;
  return ErrorRoute::FatalReport;
}

}  // namespace lapscope
