/*
 * Checks the way from arguments to tail with tables of literal cases: joining, cutting,
 * normalising, then the mode and the help keywords. Mode and keyword tests pass their text through
 * NormaliseCommandTail first, as main() does, so they cover both steps together.
 */
#include "app/command_tail.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "host/cp437.h"

namespace lapscope {
namespace {

struct TailCase {
  // A std::string, so that a case can hold a NUL: "ab\0cd" is built with its length 5, where a
  // plain literal would end after "ab".
  std::string raw;
  std::string tail;
};

TEST(CommandTail, Normalisation) {
  const TailCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"mytrack.trk", "MYTRACK.TRK"},
      {"  mytrack.trk", "MYTRACK.TRK"},
      {"mytrack.trk  ", "MYTRACK.TRK  "},
      {"\tname", "\tNAME"},
      {" \tname", "\tNAME"},
      {"ab\rcd", "AB"},
      {std::string("ab\0cd", 5), "AB"},
      {"\xe9t\xe9.trk", "\xe9T\xe9.TRK"},
      {"a-z{}~", "A-Z{}~"},
      {"/help", "/HELP"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseCommandTail(c.raw), c.tail) << "raw: " << c.raw;
}

struct TextCase {
  const char* name;
  std::string joined;
  bool utf8;
  // Both steps are run on the joined text, so "  " and 130 letters are cut to 126 bytes first and
  // lose the two spaces afterwards: 124 letters remain.
  std::string tail;  // normalised
};

// The tail is cut to 126 bytes as the PC's was, counted after the reading
// into code page 437, before the normalisation, and never inside a
// character that stays UTF-8 bytes.
TEST(CommandTail, TextIsCutAsThePcHandedItOver) {
  const std::string ls(600, 'L');
  // The edges lie around 126: 123 letters and a three-byte note fit exactly, while 124 letters and
  // the note make 127, so the whole note is dropped and 124 bytes are left.
  const TextCase cases[] = {
      {"short", "mytrack.trk", false, "MYTRACK.TRK"},
      {"126 bytes whole", std::string(126, 'a'), false, std::string(126, 'A')},
      {"127 bytes cut", std::string(127, 'a'), false, std::string(126, 'A')},
      {"a long name", "V105.TRK" + ls, false, "V105.TRK" + std::string(118, 'L')},
      {"a long name, UTF-8", "V105.TRK" + ls, true, "V105.TRK" + std::string(118, 'L')},
      {"8-bit bytes without UTF-8", std::string(200, '\xe9'), false, std::string(126, '\xe9')},
      {"invalid UTF-8 bytes count one each", std::string(200, '\xe9'), true, std::string(126, '\xe9')},
      {"converted first, then counted",
       [] {
         // 200 letters of two bytes each make 400 bytes, but one byte each in code page 437.
         // Cutting before the conversion would leave only 63 of them, not 126.
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\xc3\xa9";
         return s;
       }(),
       true, std::string(126, '\x82')},
      {"a character without a glyph is not split", std::string(125, 'a') + "\xe4\xb8\x80", true,
       std::string(125, 'A')},
      {"a glyph of a control byte is not split", std::string(124, 'a') + "\xe2\x99\xaa", true,
       std::string(124, 'A')},
      {"a glyph of a control byte that fits", std::string(123, 'a') + "\xe2\x99\xaa", true,
       std::string(123, 'A') + "\xe2\x99\xaa"},
      {"a four-byte character is not split", std::string(123, 'a') + "\xf0\x9f\x98\x80", true,
       std::string(123, 'A')},
      {"the note does not end the tail",
       "ab\xe2\x99\xaa"
       "cd",
       true,
       "AB\xe2\x99\xaa"
       "CD"},
      {"the smiley is no byte 1", "\xe2\x98\xba.trk", true, "\xe2\x98\xba.TRK"},
      {"leading spaces count", "  " + std::string(130, 'a'), false, std::string(124, 'A')},
      {"a CR after the cut", std::string(126, 'a') + "\r", false, std::string(126, 'A')},
      {"a CR within", "ab\rcd", true, "AB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseCommandTail(CommandTailText(c.joined, c.utf8)), c.tail) << c.name;
  }
}

// Under a UTF-8 locale every glyph of the control bytes 1 to 31 and 127 stays
// its UTF-8 bytes on the command line: none becomes a CR that ends the tail,
// a NUL, or a name with a control byte in it.
TEST(CommandTail, GlyphsOfControlBytesStayUtf8) {
  for (int b = 1; b < 128; ++b) {
    // Bytes 32 to 126 are printable ASCII and not the subject here.
    if (b >= 32 && b < 127) continue;
    const std::string glyph(Cp437ToUtf8(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(NormaliseCommandTail(CommandTailText("a" + glyph + "b", true)), "A" + glyph + "B") << b;
  }
}

TEST(CommandTail, ArgumentsAreJoinedBySingleSpaces) {
  // The empty argument still gets its separator, hence two spaces before the x.
  EXPECT_EQ(JoinArguments({"my", "track.trk", "", "x"}), "my track.trk  x");
  EXPECT_EQ(JoinArguments(std::vector<std::string>{}), "");
}

TEST(CommandTail, RunMode) {
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("")), RunMode::Interactive);
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("    ")), RunMode::Interactive);
  // Only spaces are skipped at the start, so a lone tab is a tail of one byte.
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("\t")), RunMode::OneShot);
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("quit")), RunMode::OneShot);
}

TEST(CommandTail, HelpKeywordsMatchInAnyCaseButNothingMore) {
  for (const char* typed :
       {"?", "help", "Help", "HELP", "-?", "-help", "/?", "/Help", "  /?", "--help", "--HELP", "--Help"}) {
    EXPECT_TRUE(IsHelpKeyword(NormaliseCommandTail(typed))) << typed;
  }
  // Near misses: a trailing space or a leading tab survives the normalisation and spoils the exact
  // comparison.
  for (const char* typed :
       {"/? ", "help.", "/h", "", "\t?", "-h", "-H", "--h", "--help ", "---help", "--?", "--version"}) {
    EXPECT_FALSE(IsHelpKeyword(NormaliseCommandTail(typed))) << typed;
  }
}

}  // namespace
}  // namespace lapscope
