#pragma once
// The field rules that turn a finished typed line into its one text value.

#include <optional>
#include <string>
#include <string_view>

namespace lapscope {

// The value of the line: leading spaces skipped; either a double-quoted text
// (up to the closing quote or the end of the line; only spaces may follow the
// closing quote) or the text up to the end of the line with trailing spaces
// removed. nullopt: the line is rejected ("Redo from start"): it holds a
// comma outside double quotes, or text after the closing quote.
std::optional<std::string> ApplyFieldRules(std::string_view line);

}  // namespace lapscope
