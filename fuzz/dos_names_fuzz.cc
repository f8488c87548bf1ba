// The DOS names of any set of host names: one per entry, every one a valid
// short name, no two alike, and the same whatever the order of the entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "files/dos_names.h"
#include "files/wildcard.h"
#include "fuzz/check.h"

using lapscope_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  if (size == 0) return 0;
  bool utf8 = data[0] & 1;
  // Names are separated by "/", which no host name holds; no NUL either.
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::string current;
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == '/') {
      if (!current.empty() && seen.insert(current).second) names.push_back(current);
      current.clear();
    } else if (data[i] != 0) {
      current += static_cast<char>(data[i]);
    }
  }
  std::vector<std::string> dos = AssignDosNames(names, utf8);
  Check(dos.size() == names.size());
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < dos.size(); ++i) {
    if (names[i] == "." || names[i] == "..") {
      Check(dos[i] == names[i]);
      continue;
    }
    Check(!dos[i].empty());
    Check(ValidShortName(dos[i]) == dos[i]);
    Check(distinct.insert(dos[i]).second);
    Check(MatchesPattern("*.*", dos[i]));
    Check(MatchesPattern(dos[i], dos[i]));
  }
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::string> dos_reversed = AssignDosNames(reversed, utf8);
  for (std::size_t i = 0; i < names.size(); ++i) Check(dos_reversed[names.size() - 1 - i] == dos[i]);
  return 0;
}
