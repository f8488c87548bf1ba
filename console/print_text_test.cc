/*
 * Checks where PrintText and PrintLine start fresh rows, and that printing in runs leaves the same
 * state as printing byte by byte. The fit tests play a list of steps on one console and compare
 * rows or stream text with written-out results. The equivalence tests drive two consoles from the
 * same setup with the same generated texts, one by the call under test and one by its simpler
 * equivalent, and compare the end states. The generators have fixed seeds, so a failing round
 * comes back on the next run, and its label says which one it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/testing/console_rig.h"

namespace lapscope {
namespace {

// Exactly 80 bytes long, so it fills a row of an 80-column console to the pending column. The
// 80-byte cases depend on this length.
const std::string kPrompt = "Enter short filename of track file including .TRK extension (type QUIT to exit).";

// Repeats A to Z, so a lost or shifted byte changes the text. A shorter name is a prefix of a
// longer one, which lets the cases cut expected rows out with substr. Byte 80 is 'C' because 80 %
// 26 is 2.
std::string Name(std::size_t length) {
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('A' + i % 26));
  return name;
}

enum class Op { Text, Line, Clear };
struct Step {
  Op op;
  std::string text;
};

// A series of PrintText and PrintLine from row 1, column 1; then "X" shows
// where the next output starts.
struct FitCase {
  const char* name;
  int width;
  std::vector<Step> steps;
  std::vector<std::string> rows;  // rows 1.. with trailing blanks removed
  CursorPos cursor;               // before the "X"
};

void RunSteps(Console& console, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::Text: console.PrintText(step.text); break;
      case Op::Line: console.PrintLine(step.text); break;
      case Op::Clear: console.ClearScreen(); break;
    }
  }
}

TEST(FitRuleScreen, TextsStartOnAFreshRowOnlyWhenTheyDoNotFit) {
  // "Current track file: " has 20 bytes, so the column is 21 and the room 80 - 20 = 60: a 60-byte
  // name stays and a 61-byte name moves to a fresh row. With the 22-byte " TRACK FILE NOT FOUND!"
  // the limit is a 58-byte name. At the pending column 81 the room is 0, and an empty text is not
  // longer than that, so it stays pending. In the tab case the length 2 fits the room of 5, then
  // the tab fills columns 76 to 80 and z wraps to row 2.
  const std::vector<FitCase> cases = {
      {"80-byte prompt line", 80, {{Op::Line, kPrompt}}, {kPrompt, "X"}, {2, 1}},
      {"81-byte line", 80, {{Op::Line, Name(81)}}, {Name(80), "C", "X"}, {3, 1}},
      {"track file and a 60-byte name",
       80,
       {{Op::Text, "Current track file: "}, {Op::Line, Name(60)}},
       {"Current track file: " + Name(60), "X"},
       {2, 1}},
      {"track file and a 61-byte name",
       80,
       {{Op::Text, "Current track file: "}, {Op::Line, Name(61)}},
       {"Current track file:", Name(61), "X"},
       {3, 1}},
      {"58-byte name and not found",
       80,
       {{Op::Text, Name(58)}, {Op::Line, " TRACK FILE NOT FOUND!"}},
       {Name(58) + " TRACK FILE NOT FOUND!", "X"},
       {2, 1}},
      {"59-byte name and not found",
       80,
       {{Op::Text, Name(59)}, {Op::Line, " TRACK FILE NOT FOUND!"}},
       {Name(59), " TRACK FILE NOT FOUND!", "X"},
       {3, 1}},
      {"empty line at column 1", 80, {{Op::Line, ""}}, {"", "X"}, {2, 1}},
      {"empty line at the pending column", 80, {{Op::Text, Name(80)}, {Op::Line, ""}}, {Name(80), "X"}, {2, 1}},
      {"empty text at the pending column stays pending",
       80,
       {{Op::Text, Name(80)}, {Op::Text, ""}},
       {Name(80), "X"},
       {1, 81}},
      {"text that fills the room exactly",
       80,
       {{Op::Text, Name(70)}, {Op::Text, "0123456789"}},
       {Name(70) + "0123456789", "X"},
       {1, 81}},
      {"one byte more than the room",
       80,
       {{Op::Text, Name(70)}, {Op::Text, "0123456789a"}},
       {Name(70), "0123456789aX"},
       {2, 12}},
      {"256 bytes from column 2",
       80,
       {{Op::Text, "a"}, {Op::Text, Name(256)}},
       {"a", Name(80), Name(160).substr(80), Name(240).substr(160), Name(256).substr(240) + "X"},
       {5, 17}},
      {"256 bytes from column 1",
       80,
       {{Op::Text, Name(256)}},
       {Name(80), Name(160).substr(80), Name(240).substr(160), Name(256).substr(240) + "X"},
       {4, 17}},
      {"a tab is one byte of the length, then wraps by its spaces",
       80,
       {{Op::Text, Name(75)}, {Op::Text, "\tz"}},
       {Name(75), "zX"},
       {2, 2}},
      {"80-byte prompt line on 40 columns",
       40,
       {{Op::Line, kPrompt}},
       {kPrompt.substr(0, 40), kPrompt.substr(40), "X"},
       {3, 1}},
      {"track file and a 21-byte name on 40 columns",
       40,
       {{Op::Text, "Current track file: "}, {Op::Line, Name(21)}},
       {"Current track file:", Name(21), "X"},
       {3, 1}},
      {"track file and a 20-byte name on 40 columns",
       40,
       {{Op::Text, "Current track file: "}, {Op::Line, Name(20)}},
       {"Current track file: " + Name(20), "X"},
       {2, 1}},
  };
  for (const FitCase& c : cases) {
    ConsoleRig rig(ScreenSetup(c.width));
    RunSteps(rig.console, c.steps);
    EXPECT_EQ(rig.console.GetCursor(), c.cursor)
        << c.name << ": at " << rig.console.GetCursor().row << "," << rig.console.GetCursor().col;
    // Goes through the fit rule as well: at the pending column the room is 0, so the X starts a
    // fresh row, while at {2, 12} it joins the text already there.
    rig.console.PrintText("X");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(rig.Row(static_cast<int>(i) + 1), c.rows[i]) << c.name << ", row " << i + 1;
    }
    // Comparing only the listed rows would let an extra row of output below them pass.
    EXPECT_EQ(rig.Row(static_cast<int>(c.rows.size()) + 1), "") << c.name << ": a row too many";
  }
}

struct StreamFitCase {
  const char* name;
  std::vector<Step> steps;
  std::string written;
  // StreamColumn after the last step, which is one more than the bytes since the last line end
  // when no tab, NUL, home or form feed came between.
  int column;
};

TEST(FitRuleStream, LineEndsComeFromStreamColumnAndW) {
  // The stream never wraps by itself, so 81 bytes take the column to 82 with no line end. The room
  // is then 80 - 81 = -1, and even an empty text is longer than that. In the tab case 70 bytes
  // lead to column 71 and the tab to 73; the eight digits fill the room of 8, and "9" finds room 0
  // at column 81. A NUL leaves the column alone, although the length in the fit rule still
  // includes it. Clearing the screen between "abc" and "de" keeps the column at 4.
  const std::vector<StreamFitCase> cases = {
      {"80-byte prompt line", {{Op::Line, kPrompt}, {Op::Text, "X"}}, kPrompt + "\r\nX", 2},
      {"81-byte line has no wrap", {{Op::Line, Name(81)}}, Name(81) + "\r\n", 1},
      {"track file and a 60-byte name",
       {{Op::Text, "Current track file: "}, {Op::Line, Name(60)}},
       "Current track file: " + Name(60) + "\r\n",
       1},
      {"track file and a 61-byte name",
       {{Op::Text, "Current track file: "}, {Op::Line, Name(61)}},
       "Current track file: \r\n" + Name(61) + "\r\n",
       1},
      {"59-byte name and not found",
       {{Op::Text, Name(59)}, {Op::Line, " TRACK FILE NOT FOUND!"}},
       Name(59) + "\r\n TRACK FILE NOT FOUND!\r\n",
       1},
      {"empty line at column 1", {{Op::Line, ""}}, "\r\n", 1},
      {"empty text at column 81 gets nothing", {{Op::Text, Name(80)}, {Op::Text, ""}}, Name(80), 81},
      {"empty text past column 81 gets a line end", {{Op::Text, Name(81)}, {Op::Text, ""}}, Name(81) + "\r\n", 1},
      {"a tab moves the column the fit rule sees",
       {{Op::Text, Name(70)}, {Op::Text, "\t"}, {Op::Text, "12345678"}, {Op::Text, "9"}},
       Name(70) + "\t12345678\r\n9",
       2},
      {"NUL bytes are dropped and do not count",
       {{Op::Text, std::string("a\0b", 3)}, {Op::Line, "c"}},
       "abc\r\n",
       1},
      {"form feed sets the column to 1",
       {{Op::Text, Name(70)}, {Op::Text, "\x0c"}, {Op::Text, Name(60)}},
       Name(70) + "\x0c" + Name(60),
       61},
      {"clear screen adds nothing", {{Op::Text, "abc"}, {Op::Clear, ""}, {Op::Text, "de"}}, "abcde", 6},
  };
  for (const StreamFitCase& c : cases) {
    ConsoleRig rig(StreamSetup());
    RunSteps(rig.console, c.steps);
    EXPECT_EQ(rig.Stream(), c.written) << c.name;
    EXPECT_EQ(rig.console.Column(), c.column) << c.name;
  }
}

TEST(FitRuleStream, LongTextsAtColumnOneGetNoLineEnd) {
  ConsoleRig rig(StreamSetup());
  // At column 1 the fit rule does not apply, whatever the length. The 8-bit column goes from 1 to
  // 301, which is stored as 45.
  rig.console.PrintText(Name(300));
  EXPECT_EQ(rig.Stream(), Name(300));
  EXPECT_EQ(rig.console.Column(), (1 + 300) % 256);
}

// PrintText from the cursor at start and PrintChar of each byte, from there
// too, end exactly alike: grid, cursor, scrolls, stream, StreamColumn and
// bells. From column 1 the fit rule adds nothing; from another column it
// may start a row first, which PrintChar of each byte then does too.
void ExpectTextAsBytewise(const ConsoleSetup& setup, CursorPos start, const std::string& text,
                          const std::string& where) {
  ConsoleRig blocks(setup);
  ConsoleRig bytes(setup);
  blocks.console.SetCursor(start.row, start.col);
  bytes.console.SetCursor(start.row, start.col);
  blocks.console.PrintText(text);
  // Repeats the fit rule of PrintText by hand, because PrintChar has none. The column must be read
  // before the first byte goes out, since each byte may change it. The signed types keep a
  // negative room below a length of 0.
  const int column = bytes.console.Column();
  const auto room = static_cast<long long>(bytes.console.Width()) - (column - 1);
  const auto length = static_cast<long long>(text.size());
  if (column > 1 && (length >= 256 || length > room)) bytes.console.PrintChar('\r');
  for (const char c : text) bytes.console.PrintChar(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(SameGrid(blocks.console.Grid(), bytes.console.Grid())) << where;
  EXPECT_EQ(blocks.console.GetCursor(), bytes.console.GetCursor()) << where;
  EXPECT_EQ(blocks.console.Grid().ScrollCount(), bytes.console.Grid().ScrollCount()) << where;
  EXPECT_EQ(blocks.Stream(), bytes.Stream()) << where;
  EXPECT_EQ(blocks.console.Column(), bytes.console.Column()) << where;
  EXPECT_EQ(blocks.display.bells, bytes.display.bells) << where;
}

// PrintText places runs of printable bytes in one go; the grid, the cursor,
// the scrolls and the stream must end exactly as with PrintChar of each byte.
TEST(PrintTextBlocks, EndExactlyAsBytewisePrintChar) {
  // A fixed seed gives the same texts on each run. The unsigned product wraps modulo 2^32 by
  // definition, and the shift takes the upper bits, because the low bits of such a generator
  // repeat after short periods.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  // The length is given because the list holds a NUL, which would end a plain C string. NUL and
  // 0x1b have no function on the grid and show as glyphs, but the stream drops the NUL and writes
  // 0x1b.
  const std::string controls = std::string("\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f\x00\x1b", 12);
  for (const int width : {80, 40}) {
    for (const bool stream : {false, true}) {
      for (int round = 0; round < 60; ++round) {
        std::string text;
        // Up to 699 bytes, enough to cross several rows and to pass the 8-bit range of
        // StreamColumn.
        const auto length = next() % 700;
        for (std::uint32_t i = 0; i < length; ++i) {
          // About one byte in 40 is a control byte, so runs are often long enough to meet the
          // right edge on either width.
          const auto pick = next() % 40;
          if (pick == 0) {
            text.push_back(controls[next() % controls.size()]);
          } else {
            // Gives 32 to 255. Bytes above 127 are negative where char is signed, so they also
            // test the cast to std::uint8_t in PrintableRun.
            text.push_back(static_cast<char>(32 + next() % 224));
          }
        }
        // Includes row 25, where the first wrap or line end scrolls the region and takes the
        // cursor to row 24.
        const int start_row = static_cast<int>(1 + next() % 25);
        const ConsoleSetup setup = stream ? StreamSetup(width) : ScreenSetup(width);
        const std::string where = "width " + std::to_string(width) + (stream ? " stream" : " screen") +
                                  ", round " + std::to_string(round);
        ExpectTextAsBytewise(setup, {start_row, 1}, text, where);
      }
    }
  }
}

// The short texts of the screens, where a run ends at a control byte or at
// the row's edge: every length to 40, a control byte at every place or none,
// from any column of a row.
TEST(PrintTextBlocks, ShortTextsEndExactlyAsBytewisePrintChar) {
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const std::string controls = std::string("\x07\x09\x0a\x0d\x1d\x00\x1f", 7);
  for (const bool stream : {false, true}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      // A length of n gives n + 1 texts, one per place plus one without a control byte. Lengths 0
      // to 40 make 861 texts for each route.
      for (std::size_t control = 0; control <= length; ++control) {  // length: none
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
          const auto byte =
              i == control ? controls[next() % controls.size()] : static_cast<char>(32 + next() % 224);
          text.push_back(byte);
        }
        const int row = static_cast<int>(1 + next() % 25);
        // Starting near the right edge brings in the fit rule on the Screen route: from column 70
        // the room is 11, so a text of 12 bytes first gets a line end on both consoles.
        const int col = static_cast<int>(1 + next() % 80);
        const std::string where = std::string(stream ? "stream" : "screen") + ", length " +
                                  std::to_string(length) + ", control at " + std::to_string(control) +
                                  ", from column " + std::to_string(col);
        ExpectTextAsBytewise(stream ? StreamSetup() : ScreenSetup(), {row, col}, text, where);
      }
    }
  }
}

// PrintLine must end exactly as PrintText and then PrintChar(13): grid, cursor,
// scrolls, stream, StreamColumn and the frame checks, from any start (row 25
// too, which owes a scroll), with the echo on or off.
TEST(PrintLineEnd, EndsExactlyAsPrintTextThenPrintCharOfCarriageReturn) {
  std::uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (const int width : {80, 40}) {
    for (const bool stream : {false, true}) {
      for (int round = 0; round < 40; ++round) {
        // The braces fix the order of the two draws, row first and then column, so the sequence
        // does not depend on how a compiler orders function arguments.
        const CursorPos start{static_cast<int>(1 + next() % 25),
                              static_cast<int>(1 + next() % static_cast<std::uint32_t>(width))};
        const ConsoleSetup setup = stream ? StreamSetup(width, start) : ScreenSetup(width, start);
        ConsoleRig direct(setup);
        ConsoleRig bytewise(setup);
        // On the Screen route no number is drawn and the echo stays on. On the Stream route about
        // one round in three runs with it off.
        const bool echo = !stream || next() % 3 != 0;
        direct.console.SetStreamEcho(echo);
        bytewise.console.SetStreamEcho(echo);
        const auto lines = 1 + next() % 40;
        // Both consoles are kept for all lines of a round, so a difference in cursor or
        // StreamColumn after one line can change where the next one starts.
        for (std::uint32_t line = 0; line < lines; ++line) {
          std::string text;
          // Lengths of 0 to 119 cover empty lines, lines that fit and lines longer than either
          // width.
          const auto length = next() % 120;
          for (std::uint32_t i = 0; i < length; ++i) {
            text.push_back(next() % 30 == 0 ? '\t' : static_cast<char>(32 + next() % 224));
          }
          direct.console.PrintLine(text);
          bytewise.console.PrintText(text);
          bytewise.console.PrintChar('\r');
        }
        const std::string where = "width " + std::to_string(width) + (stream ? " stream" : " screen") +
                                  ", round " + std::to_string(round);
        EXPECT_TRUE(SameGrid(direct.console.Grid(), bytewise.console.Grid())) << where;
        EXPECT_EQ(direct.console.GetCursor(), bytewise.console.GetCursor()) << where;
        EXPECT_EQ(direct.console.Grid().ScrollCount(), bytewise.console.Grid().ScrollCount()) << where;
        EXPECT_EQ(direct.Stream(), bytewise.Stream()) << where;
        EXPECT_EQ(direct.console.Column(), bytewise.console.Column()) << where;
        // Also compares how often a frame was asked for, so a PrintLine with one check more or
        // less fails even when grid and stream agree.
        EXPECT_EQ(direct.display.frame_due_calls, bytewise.display.frame_due_calls) << where;
      }
    }
  }
}

}  // namespace
}  // namespace lapscope
