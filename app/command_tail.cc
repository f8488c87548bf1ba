/*
 * Turns the program's arguments into the text that decides the run: joined, cut to the limit, then
 * normalised. The mode and the help keywords must be read from the normalised tail, since the
 * keywords are compared in upper case only.
 */
#include "app/command_tail.h"

#include <algorithm>
#include <array>

#include "host/cp437.h"

namespace lapscope {

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  return joined;
}

std::string CommandTailText(std::string_view joined, bool utf8) {
  // The limit goes into the conversion: it counts converted bytes, so 200 two-byte letters still
  // fill all 126 places.
  if (utf8) return Utf8ToCp437(joined, kCommandTailLimit);
  return std::string(joined.substr(0, kCommandTailLimit));
}

std::string NormaliseCommandTail(std::string_view raw) {
  std::size_t start = raw.find_first_not_of(' ');
  // Nothing but spaces gives an empty tail, which means interactive.
  if (start == std::string_view::npos) return {};
  std::string tail;
  for (char c : raw.substr(start)) {
    if (c == '\r' || c == '\0') break;
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return tail;
}

RunMode RunModeOf(std::string_view command_tail) {
  return command_tail.empty() ? RunMode::Interactive : RunMode::OneShot;
}

bool IsHelpKeyword(std::string_view command_tail) {
  // The system's six, and the host's --help.
  constexpr std::array<std::string_view, 7> kKeywords = {"?", "HELP", "-?", "-HELP", "/?", "/HELP", "--HELP"};
  return std::find(kKeywords.begin(), kKeywords.end(), command_tail) != kKeywords.end();
}

}  // namespace lapscope
