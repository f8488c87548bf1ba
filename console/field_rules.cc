#include "console/field_rules.h"

namespace lapscope {

std::optional<std::string> ApplyFieldRules(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  line.remove_prefix(start);

  if (line.front() == '"') {
    line.remove_prefix(1);
    const std::size_t close = line.find('"');
    if (close == std::string_view::npos) return std::string(line);
    // Only spaces may follow the closing quote: anything else would be a
    // second value the caller has no place for.
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, close));
  }

  // A comma announces a second value, and the line carries one only.
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

}  // namespace lapscope
