// The command tail from any argument bytes, under either kind of locale: it
// keeps to the PC's 126 bytes, is a prefix of the whole converted text cut
// between characters, and no character of the arguments turns into a byte
// that ends or changes the tail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command_tail.h"
#include "fuzz/check.h"
#include "host/cp437.h"

using lapscope_fuzz::Check;

namespace {

// How often each control byte (0 to 31, and 127) occurs in text.
std::array<std::size_t, 33> ControlCounts(std::string_view text) {
  std::array<std::size_t, 33> counts{};
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 32) ++counts[c];
    if (c == 127) ++counts[32];
  }
  return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  if (size == 0) return 0;
  // The first byte picks the locale; the rest is the joined arguments.
  const bool utf8 = data[0] & 1;
  const std::string_view joined(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string text = CommandTailText(joined, utf8);
  const std::string whole = utf8 ? Utf8ToCp437(joined) : std::string(joined);
  Check(text.size() <= kCommandTailLimit);
  Check(whole.compare(0, text.size(), text) == 0);
  // Cut only as far as the last whole character that fits: a character kept
  // as UTF-8 bytes is at most four of them.
  if (whole.size() <= kCommandTailLimit)
    Check(text == whole);
  else
    Check(text.size() + 3 >= kCommandTailLimit);
  const auto in = ControlCounts(joined);
  const auto out = ControlCounts(text);
  for (std::size_t i = 0; i < in.size(); ++i) Check(out[i] <= in[i]);

  const std::string tail = NormaliseCommandTail(text);
  Check(tail.size() <= text.size());
  Check(tail.empty() || tail.front() != ' ');
  for (char c : tail) Check(c != '\r' && c != '\0' && !(c >= 'a' && c <= 'z'));
  Check(NormaliseCommandTail(tail) == tail);
  Check((RunModeOf(tail) == RunMode::Interactive) == tail.empty());
  if (IsHelpKeyword(tail)) Check(tail.size() <= 6);
  return 0;
}
