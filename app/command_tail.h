#pragma once
// The command tail: the program's arguments as one text, normalised the same
// way on every reading.

#include <string>
#include <string_view>

namespace lapscope {

enum class RunMode { OneShot, Interactive };

// The arguments joined by single spaces.
std::string JoinArguments(int argc, const char* const* argv);

// Spaces at the start skipped (a tab is not), the text ended before the first
// CR or NUL, a-z as A-Z, every other byte as it is, trailing spaces kept.
std::string NormaliseCommandTail(std::string_view raw);

// Interactive when the tail is empty, one-shot otherwise.
RunMode RunModeOf(std::string_view command_tail);

// "?", "HELP", "-?", "-HELP", "/?" or "/HELP", compared exactly.
bool IsHelpKeyword(std::string_view command_tail);

}  // namespace lapscope
