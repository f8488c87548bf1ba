#pragma once
// ReadInputLine: the question-mark prompt, the typed line edited in place on
// the screen, and its one value by the field rules. It reads keys from the
// console and draws only through PrintChar and the cursor operations, so the
// line wraps and scrolls as all other output does.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace lapscope {

// Reads one accepted line: a rejected line gets "Redo from start" and a new
// prompt, as often as it takes. Returns with the console cursor at column 1
// of the row below the typed line (always below its last row, wherever the
// cursor stood on Enter).
//
// check_break is called before every key is taken and before every wait for
// one; a ProgramEnd it throws passes through, with the console cursor moved
// right after the typed text.
// Ctrl+C (byte 3) does the same with ProgramEnd{Break}: the catcher discards
// the keys typed ahead and writes "*Break*" at the console cursor. When a
// Stream input ends before Enter, the cursor moves after the typed text and
// the error "Input past end of file" is raised.
//
// On the Stream output route the stream receives a clean transcript: "? ",
// the finished text (also on Ctrl+C and at the end of the input) and the
// line end; the redraws of the editing go to the grid only.
std::string ReadInputLine(Console& console, const std::function<void()>& check_break);

// The field rules as a parameter, so that a test can make storing the value
// fail with std::bad_alloc ("Out of string space", then "Redo from start").
using FieldRulesFn = std::function<std::optional<std::string>(std::string_view)>;
std::string ReadInputLine(Console& console, const std::function<void()>& check_break,
                          const FieldRulesFn& rules);

}  // namespace lapscope
