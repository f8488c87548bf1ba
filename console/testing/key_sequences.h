#pragma once
// Key sequences for tests of the line editor: typed text as character keys,
// and sequences joined with +.

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/key_source.h"

namespace lapscope {

using Keys = std::vector<PcKey>;

inline Keys Type(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back({false, static_cast<std::uint8_t>(c)});
  return keys;
}

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Keys operator+(Keys a, PcKey b) {
  a.push_back(b);
  return a;
}

}  // namespace lapscope
