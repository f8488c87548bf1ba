// The conversions between UTF-8 and UTF-16 of the Windows host, from any
// bytes: no memory fault; UTF-16 out without a lone surrogate and UTF-8 out
// that is UTF-8; a text that is UTF-8 back as it was, through UTF-16 and
// back again, and one that is not never so; UTF-16 through UTF-8 back as it
// was, but each lone surrogate a U+FFFD. The first byte picks the way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "host/win/utf16.h"

using lapscope_fuzz::Check;

namespace {

bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-8 as the standard defines it, told apart the long way: the length
// from the lead's high bits, continuation bytes, the code point in the range
// of its length, no surrogate, none past U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int n = 0;
    while (n < 8 && (lead & (0x80 >> n)) != 0) ++n;
    if (n == 0) {
      ++at;
      continue;
    }
    if (n == 1 || n > 4 || at + static_cast<std::size_t>(n) > text.size()) return false;
    char32_t c = lead & (0xFF >> (n + 1));
    for (int i = 1; i < n; ++i) {
      const auto b = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
      if ((b & 0xC0) != 0x80) return false;
      c = (c << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      ++i;
    } else if (IsHigh(text[i]) || IsLow(text[i])) {
      return true;
    }
  }
  return false;
}

std::size_t Count(std::u16string_view text, char16_t c) {
  std::size_t n = 0;
  for (char16_t u : text) n += u == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const std::u16string wide = Utf8ToUtf16(bytes);
    Check(wide.size() <= bytes.size());
    Check(!HasLoneSurrogate(wide));
    const std::string back = Utf16ToUtf8(wide);
    Check(IsUtf8(back));
    Check(Utf8ToUtf16(back) == wide);
    Check((back == bytes) == IsUtf8(bytes));
    // A U+FFFD that the text does not hold stands for bytes that are no
    // UTF-8: there is one where the text is not UTF-8, none where it is.
    std::size_t held = 0;
    for (std::size_t at = bytes.find("\xEF\xBF\xBD"); at != std::string_view::npos;
         at = bytes.find("\xEF\xBF\xBD", at + 3))
      ++held;
    Check(IsUtf8(bytes) ? Count(wide, u'\uFFFD') == held : Count(wide, u'\uFFFD') > held);
    return 0;
  }
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  const std::string narrow = Utf16ToUtf8(wide);
  Check(IsUtf8(narrow));
  Check(narrow.size() <= wide.size() * 3);
  std::u16string mended = wide;
  for (std::size_t i = 0; i < mended.size(); ++i) {
    if (IsHigh(mended[i]) && i + 1 < mended.size() && IsLow(mended[i + 1])) {
      ++i;
    } else if (IsHigh(mended[i]) || IsLow(mended[i])) {
      mended[i] = u'\uFFFD';
    }
  }
  Check(Utf8ToUtf16(narrow) == mended);
  return 0;
}
