#pragma once

#include <cstdint>
#include <string>

#include "errors/run_time_error.h"

namespace lapscope {

// The module name that the fatal report names, eight characters.
inline constexpr const char* kModuleName = "LAPSCOPE";

// The bytes of the fatal report, line ends included:
// CR LF, "<text> in line <label> of module LAPSCOPE at address XXXX:XXXX", CR LF.
std::string FatalReport(std::uint16_t number, std::uint16_t line_label, FailureLocation location);

}  // namespace lapscope
