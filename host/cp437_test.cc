/*
 * Checks the code page tables in both directions. Sweeps over the bytes test what must hold for
 * the whole table, and short case lists pin single glyphs, alternates and the conversion of host
 * text.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace lapscope {
namespace {

TEST(Cp437, EveryByteHasAPrintableGlyphAndNoControlByte) {
  for (int b = 0; b < 256; ++b) {
    std::string_view utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(b));
    ASSERT_FALSE(utf8.empty()) << b;
    for (char c : utf8) {
      auto u = static_cast<unsigned char>(c);
      // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so this can only catch
      // one-byte glyphs: 0x1B has to come out as an arrow (E2 86 90), since a raw ESC would start
      // a sequence in the terminal.
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << "byte " << b << " leaks a control byte";
    }
  }
}

TEST(Cp437, GlyphsRoundTripExceptTheBlanks) {
  // 0x00, 0x20 and 0xFF all show a space, and the way back gives one byte per character, so these
  // three are left out.
  for (int b = 1; b < 255; ++b) {
    if (b == 0x20) continue;
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
  }
}

struct GlyphCase {
  std::uint8_t byte;
  const char* utf8;
};

TEST(Cp437, KnownGlyphs) {
  const GlyphCase cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"},
      {0xB0, "\u2591"}, {0xE1, "\u00DF"}, {0xFF, " "},      {'A', "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << int{c.byte};
}

// Alternates work one way: 0xE1 comes out as U+00DF, yet U+03B2 leads to it as well.
TEST(Cp437, AlternatesAreAcceptedOnInput) {
  EXPECT_EQ(UnicodeToCp437(0x03B2), 0xE1);  // beta for sharp s
  EXPECT_EQ(UnicodeToCp437(0x25B6), 0x10);
  EXPECT_EQ(UnicodeToCp437(0x00A0), 0xFF);
  EXPECT_EQ(UnicodeToCp437(0x4E00), std::nullopt);
}

TEST(Cp437, Utf8TextBecomesCodePageBytesWhereItHasThem) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"track.trk", "track.trk"},
      {"\xc3\xa9t\xc3\xa9.trk", "\x82t\x82.trk"},  // é
      {"\xce\xb2", "\xe1"},                        // β, the alternate of ß
      {"\xe2\x96\x91", "\xb0"},                    // ░
      {"\xe4\xb8\x80x", "\xe4\xb8\x80x"},          // no glyph: the bytes stay
      {"\xe9t\xe9", "\xe9t\xe9"},                  // no UTF-8: the bytes stay
      {"\xc3", "\xc3"},                            // cut short
      {"\xe2\x86\x90", "\xe2\x86\x90"},            // the glyph of ESC stays text
      {"\xc0\xae", "\xc0\xae"},                    // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace lapscope
