// ResolvePath on any typed text: it either raises BadFileName or
// DeviceUnavailable or gives a resolved path that keeps its promises.

#include <cstddef>
#include <cstdint>
#include <string>

#include "errors/run_time_error.h"
#include "files/resolve_path.h"
#include "fuzz/check.h"

using lapscope_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  if (size == 0) return 0;
  // The first byte picks the current directory; the rest is the name.
  bool at_root = data[0] & 1;
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  auto current = [at_root](char drive) -> std::optional<std::string_view> {
    if (drive != 'C') return std::nullopt;
    return at_root ? "\\" : "\\HOME\\ALICE\\SPRINT~1";
  };
  try {
    ResolvedPath r = ResolvePath(name, current);
    Check(r.text.size() >= 3 && r.text.size() <= kMaxResolvedPath);
    Check(r.text[1] == ':' && IsSeparator(r.text[2]));
    Check(r.text.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    // Every component is "", or a name of 1 to 8 and an extension of up to 3.
    std::size_t i = 3;
    while (i <= r.text.size()) {
      std::size_t j = i;
      while (j < r.text.size() && !IsSeparator(r.text[j])) ++j;
      std::string comp = r.text.substr(i, j - i);
      Check(comp != "." && comp != "..");
      std::size_t dot = comp.find('.');
      Check(comp.empty() || dot != 0);
      Check(comp.substr(0, dot).size() <= 8);
      if (dot != std::string::npos)
        Check(comp.size() - dot - 1 <= 3 && comp.find('.', dot + 1) == std::string::npos);
      for (char c : comp) Check(static_cast<unsigned char>(c) >= 0x20);
      i = j + 1;
    }
    // Resolving the result again from its own drive gives it back.
    ResolvedPath again = ResolvePath(r.text, current);
    Check(again.text == r.text && again.wildcard == r.wildcard);
  } catch (const RunTimeError& e) {
    Check(e.number() == Number(ErrorCode::BadFileName) || e.number() == Number(ErrorCode::DeviceUnavailable));
  }
  return 0;
}
