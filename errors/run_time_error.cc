#include "errors/run_time_error.h"

#include <string_view>

namespace lapscope {

FailureLocation LocationOf(const RaisePlace& where) {
  // The segment names the source file by a 16-bit FNV-1a hash of its base
  // name: the same program gives the same value in every run.
  std::string_view file = where.file;
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)), static_cast<std::uint16_t>(where.line)};
}

const char* RunTimeError::what() const noexcept { return ErrorText(number_).data(); }

void RaiseError(ErrorCode code, const RaisePlace& where) {
  throw RunTimeError(Number(code), LocationOf(where));
}

void RaiseError(std::uint16_t number, const RaisePlace& where) {
  throw RunTimeError(number, LocationOf(where));
}

}  // namespace lapscope
