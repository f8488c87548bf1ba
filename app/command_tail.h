#pragma once
// The command tail: the program's arguments as one text, normalised the same
// way on every reading.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lapscope {

enum class RunMode { OneShot, Interactive };

// The arguments joined by single spaces.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The most the PC handed over as the command tail.
inline constexpr std::size_t kCommandTailLimit = 126;

// The joined arguments as the PC held its command tail: under a UTF-8
// locale read into code page 437 (a character whose byte would be a control
// byte stays UTF-8 bytes, so it never ends or changes the tail), then cut
// to kCommandTailLimit bytes, never inside a character. Not yet normalised.
std::string CommandTailText(std::string_view joined, bool utf8);

// Spaces at the start skipped (a tab is not), the text ended before the first
// CR or NUL, a-z as A-Z, every other byte as it is, trailing spaces kept.
std::string NormaliseCommandTail(std::string_view raw);

// Interactive when the tail is empty, one-shot otherwise.
RunMode RunModeOf(std::string_view command_tail);

// "?", "HELP", "-?", "-HELP", "/?", "/HELP" or the host's "--HELP", compared
// exactly (so "-H" is a file name).
bool IsHelpKeyword(std::string_view command_tail);

}  // namespace lapscope
