/*
 * Holds Utf8ToUtf16 and Utf16ToUtf8 to texts written out by hand and to the results of Windows'
 * own conversion calls, which the two System functions wrap. Tables cover the named cases; two
 * sweeps then run short inputs built mainly from the values where the rules change. The UTF-8
 * sweep needs both conversions, since it tells valid input from bad by a round trip.
 */
#include "host/win/utf16.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lapscope {
namespace {

// What the system's own calls make of the text: MultiByteToWideChar and
// WideCharToMultiByte with CP_UTF8 and no flags.
std::u16string SystemUtf8ToUtf16(std::string_view text) {
  // The system's call fails on a length of 0, so the empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call has no output buffer and only returns the number of units needed; the second
  // fills a string of that size. Passing the length, not -1, converts a NUL inside the text like
  // any character and adds no terminator.
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return std::u16string(wide.begin(), wide.end());
}

std::string SystemUtf16ToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  // wchar_t is 16 bits wide on Windows, so the units are copied one for one, lone surrogates
  // included.
  const std::wstring wide(text.begin(), text.end());
  const int size = static_cast<int>(wide.size());
  std::string out(static_cast<std::size_t>(
                      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), static_cast<int>(out.size()), nullptr,
                      nullptr);
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Where char is signed, 0xC3 would shift to a negative index without this cast.
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

// system: the system's call gives the same (Wine's does; a sequence whose
// lead says it runs past the end of the text is where Wine differs: it takes
// the rest of the text, ASCII too, as one U+FFFD).
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string text;
  bool system = true;
};

// Literals are split after an escape where a hex digit follows, since \x80B would be read as one
// escape, and a text with a NUL gets its length, or it would end there. The bad rows show how far
// one U+FFFD reaches: E2 82 at the end is one cut sequence and gives one, while E0 80 80 gives
// three, because 80 may not follow E0 and each byte is then bad by itself.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u""},
    {"ASCII", "TRACK.TRK", u"TRACK.TRK"},
    {"a NUL inside", std::string("A\0B", 3), std::u16string(u"A\0B", 3)},
    {"two bytes", "\xC3\xA9", u"\u00e9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
    {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"the last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"a stray continuation byte",
     "A\x80"
     "B",
     u"A\uFFFDB"},
    {"two stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"overlong C0 80: each byte", "\xC0\x80", u"\uFFFD\uFFFD"},
    {"overlong E0 80 80: each byte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong F0 80 80 80: each byte", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"a surrogate in UTF-8: each byte", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"past U+10FFFF: each byte", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"F5 and FF lead nothing", "\xF5\xFF", u"\uFFFD\uFFFD"},
    {"cut short at the end: one", "A\xE2\x82", u"A\uFFFD"},
    {"cut short before ASCII: one", "\xF0\x9F\x98Z", u"\uFFFDZ"},
    {"cut short before a lead", "\xE2\xC3\xA9", u"\uFFFD\u00e9"},
    {"cut short, the ASCII after it kept", "\xE0\n", u"\uFFFD\n", false},
};

TEST(Utf16Test, Utf8BecomesItsUtf16AndBadBytesU_FFFD) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text) << c.name;
    if (c.system) {
      EXPECT_EQ(SystemUtf8ToUtf16(c.bytes), c.text) << c.name << " (the system's call)";
    }
  }
}

struct Utf16Case {
  const char* name;
  std::u16string text;
  std::string bytes;
};

// In D83D D83D DE00 the first unit has no low surrogate after it and becomes U+FFFD; the second
// pairs up as U+1F600.
const Utf16Case kUtf16Cases[] = {
    {"empty", u"", ""},
    {"ASCII and a NUL", std::u16string(u"A\0B", 3), std::string("A\0B", 3)},
    {"three sizes", u"\u00e9\u20ac\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"a lone high surrogate",
     u"A\xD83D"
     "B",
     "A\xEF\xBF\xBD"
     "B"},
    {"a lone high surrogate at the end", u"\xD83D", "\xEF\xBF\xBD"},
    {"a lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
    {"low before high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"two highs, then a low: one pair", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
};

TEST(Utf16Test, Utf16BecomesItsUtf8AndLoneSurrogatesU_FFFD) {
  for (const Utf16Case& c : kUtf16Cases) {
    EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes) << c.name;
    EXPECT_EQ(SystemUtf16ToUtf8(c.text), c.bytes) << c.name << " (the system's call)";
  }
}

// Every pair of bytes, and every sequence of four from the bytes where
// UTF-8's rules change: where it is UTF-8, as the system's call makes it;
// where it is not, U+FFFD there too.
TEST(Utf16Test, EveryShortSequenceAsTheSystemCallMakesIt) {
  const std::vector<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                            0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                            0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  int mismatches = 0;
  auto check = [&](const std::string& bytes) {
    const std::u16string ours = Utf8ToUtf16(bytes);
    const std::u16string system = SystemUtf8ToUtf16(bytes);
    // Bad input cannot survive the round trip, as its bad part comes back as EF BF BD, so equality
    // marks valid UTF-8. Only there must both results agree; elsewhere the system's result need
    // only hold a U+FFFD, since the number of them may differ.
    const bool valid = Utf16ToUtf8(ours) == bytes;
    const bool same = valid ? ours == system : system.find(u'\uFFFD') != std::u16string::npos;
    // Each mismatch is counted but only the first 20 are printed, as the four-byte sweep alone has
    // 27^4, or 531,441, texts.
    if (!same && ++mismatches <= 20) ADD_FAILURE() << Hex(bytes);
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }
  for (unsigned char a : edges) {
    for (unsigned char b : edges) {
      for (unsigned char c : edges) {
        for (unsigned char d : edges) {
          check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Every pair of UTF-16 units from the edges of the surrogates, as the
// system's call makes it.
TEST(Utf16Test, EveryShortUtf16TextAsTheSystemCallMakesIt) {
  // Texts are three units long, so that a pair can stand before or after another unit; 15 edges
  // give 3,375 texts.
  const std::vector<char16_t> edges = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                                       0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF};
  for (char16_t a : edges) {
    for (char16_t b : edges) {
      for (char16_t c : edges) {
        const std::u16string text{a, b, c};
        EXPECT_EQ(Utf16ToUtf8(text), SystemUtf16ToUtf8(text))
            << std::hex << static_cast<int>(a) << ' ' << static_cast<int>(b) << ' ' << static_cast<int>(c);
      }
    }
  }
}

}  // namespace
}  // namespace lapscope
