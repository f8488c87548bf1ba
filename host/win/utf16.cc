/*
 * Converts between UTF-8 and UTF-16 in one pass each way; input that does not decode becomes
 * U+FFFD and the loop goes on. Utf8ToUtf16 takes the rule for each lead byte from LeadOf and
 * writes through AppendUtf16, while Utf16ToUtf8 joins surrogate pairs and writes through
 * AppendUtf8. Nothing is kept between calls, so a character split over two texts is not joined.
 */
#include "host/win/utf16.h"

#include <cstdint>

namespace lapscope {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The range that the second byte of a sequence led by lead must fall in
// (the later ones are 0x80 to 0xBF); how many bytes follow the lead.
struct Lead {
  int follow;
  std::uint8_t low, high;
};

// The second byte's range shuts out bad forms early: E0 and F0 raise the low end against overlong
// forms, ED lowers the high end against surrogates, F4 against code points past U+10FFFF. ED must
// be tested before the range E1 to EF, which holds it.
constexpr Lead LeadOf(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
  // DE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    const Lead rule = LeadOf(lead);
    if (rule.follow < 0) {
      out.push_back(kReplacement);
      continue;
    }
    // Keeps the lead's 5, 4 or 3 payload bits for 1, 2 or 3 bytes to follow. E2 82 AC starts as 2,
    // grows to 0x82 and ends as 0x20AC.
    char32_t c = lead & (0x3F >> rule.follow);
    bool whole = true;
    for (int i = 0; i < rule.follow; ++i) {
      const std::uint8_t low = i == 0 ? rule.low : 0x80;
      const std::uint8_t high = i == 0 ? rule.high : 0xBF;
      if (at >= text.size()) {
        whole = false;
        break;
      }
      const auto b = static_cast<std::uint8_t>(text[at]);
      // The bad byte is not consumed, as it may start a character itself: E2 C3 A9 gives U+FFFD,
      // then U+00E9.
      if (b < low || b > high) {
        whole = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
      ++at;
    }
    if (whole)
      AppendUtf16(out, c);
    else
      out.push_back(kReplacement);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t u = text[at];
    // The length is checked before the next unit is read, so a high surrogate at the end falls to
    // the branch below.
    if (u >= 0xD800 && u <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (text[at + 1] - 0xDC00)));
      ++at;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace lapscope
