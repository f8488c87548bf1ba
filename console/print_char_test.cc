/*
 * Checks what PrintChar, EchoToStream and Beep do to the grid, the cursor, the stream text and the
 * display's bell count on the Screen and Stream routes. The table tests build a new ConsoleRig for
 * each case, put the cursor or StreamColumn in place, send one byte and compare the outcome, so no
 * case inherits scrolls, bells or text from another. Other tests send several bytes to one
 * console, where the order of calls matters because grid and stream text build up. Rows and
 * columns count from 1, and column W + 1 means a full row whose wrap is still pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/testing/console_rig.h"

namespace lapscope {
namespace {

// One byte on the Screen route of an 80-column console, from a placed cursor.
struct ScreenCase {
  const char* name;
  // Column 81 is the pending column: the last cell is filled but the cursor has not moved down, so
  // {5, 81} and {6, 1} are different starts.
  CursorPos from;
  std::uint8_t byte;
  CursorPos to;
  std::uint64_t scrolls;
  int bells;
};

TEST(PrintCharScreen, ControlBytesMoveTheCursorByTheTable) {
  // Line ends on rows 24 and 25 give the same result: neither row number is less than
  // scroll_bottom, so the region scrolls once and the cursor goes to row 24. A tab stops when
  // (column - 1) % 8 is 0. From 75 it writes six spaces and ends at 81, as 80 % 8 is 0; from 81
  // its first space wraps to row 6 and its eighth leaves the cursor at column 9.
  const std::vector<ScreenCase> cases = {
      {"printable", {5, 10}, 'A', {5, 11}, 0, 0},
      {"printable fills the last cell", {5, 80}, 'A', {5, 81}, 0, 0},
      {"printable from pending", {5, 81}, 'A', {6, 2}, 0, 0},
      {"printable from pending on row 24", {24, 81}, 'A', {24, 2}, 1, 0},
      {"printable from pending on row 25", {25, 81}, 'A', {24, 2}, 1, 0},
      {"bell", {5, 10}, 7, {5, 10}, 0, 1},
      {"tab at 1", {5, 1}, 9, {5, 9}, 0, 0},
      {"tab at 9", {5, 9}, 9, {5, 17}, 0, 0},
      {"tab at 75", {5, 75}, 9, {5, 81}, 0, 0},
      {"tab at 80", {5, 80}, 9, {5, 81}, 0, 0},
      {"tab from pending", {5, 81}, 9, {6, 9}, 0, 0},
      {"line feed", {5, 10}, 10, {6, 1}, 0, 0},
      {"line feed on row 24", {24, 10}, 10, {24, 1}, 1, 0},
      {"return", {5, 10}, 13, {6, 1}, 0, 0},
      {"return from pending", {5, 81}, 13, {6, 1}, 0, 0},
      {"return on row 24", {24, 10}, 13, {24, 1}, 1, 0},
      {"return on row 25", {25, 10}, 13, {24, 1}, 1, 0},
      {"home", {17, 33}, 11, {1, 1}, 0, 0},
      {"form feed", {17, 33}, 12, {1, 1}, 0, 0},
      {"right", {5, 10}, 28, {5, 11}, 0, 0},
      {"right at the last column", {5, 80}, 28, {6, 1}, 0, 0},
      {"right from pending", {5, 81}, 28, {6, 1}, 0, 0},
      {"right at the last column of row 24", {24, 80}, 28, {24, 80}, 0, 0},
      {"right on row 25", {25, 10}, 28, {25, 11}, 0, 0},
      {"right at the last column of row 25", {25, 80}, 28, {25, 80}, 0, 0},
      {"left", {5, 10}, 29, {5, 9}, 0, 0},
      {"left at column 1", {5, 1}, 29, {4, 80}, 0, 0},
      {"left from pending", {5, 81}, 29, {5, 80}, 0, 0},
      {"left at row 1 column 1", {1, 1}, 29, {1, 1}, 0, 0},
      {"left at column 1 of row 25", {25, 1}, 29, {25, 1}, 0, 0},
      {"up", {5, 10}, 30, {4, 10}, 0, 0},
      {"up on row 1", {1, 10}, 30, {1, 10}, 0, 0},
      {"up keeps the pending column", {5, 81}, 30, {4, 81}, 0, 0},
      {"up from row 25", {25, 10}, 30, {25, 10}, 0, 0},
      {"down", {5, 10}, 31, {6, 10}, 0, 0},
      {"down on row 24", {24, 10}, 31, {24, 10}, 0, 0},
      {"down from row 25", {25, 10}, 31, {25, 10}, 0, 0},
  };
  for (const ScreenCase& c : cases) {
    ConsoleRig rig;
    rig.console.SetCursor(c.from.row, c.from.col);
    rig.console.PrintChar(c.byte);
    EXPECT_EQ(rig.console.GetCursor(), c.to)
        << c.name << ": at " << rig.console.GetCursor().row << "," << rig.console.GetCursor().col;
    EXPECT_EQ(rig.console.Grid().ScrollCount(), c.scrolls) << c.name;
    EXPECT_EQ(rig.display.bells, c.bells) << c.name;
    EXPECT_EQ(rig.display.frames, 0) << c.name;
  }
}

TEST(PrintCharScreen, BytesWithoutAFunctionAreShownAsGlyphs) {
  // Codes 7, 9 to 13 and 28 to 31 are left out because GridChar has a case for each. The other
  // codes below 32 reach PutCell through its default branch.
  std::vector<std::uint8_t> glyphs = {0, 1, 2, 3, 4, 5, 6, 8};
  for (std::uint8_t b = 14; b <= 27; ++b) glyphs.push_back(b);
  // The counter is an int because a std::uint8_t can never exceed 255, so the loop would not end.
  for (int b = 32; b <= 255; ++b) glyphs.push_back(static_cast<std::uint8_t>(b));
  for (const std::uint8_t b : glyphs) {
    ConsoleRig rig;
    rig.console.SetCursor(5, 10);
    rig.console.PrintChar(b);
    EXPECT_EQ(rig.console.Grid().At(5, 10), (Cell{b, kConsoleColour})) << "byte " << int{b};
    EXPECT_EQ(rig.console.GetCursor(), (CursorPos{5, 11})) << "byte " << int{b};
  }
}

TEST(PrintCharScreen, TabWritesSpacesOverWhatWasThere) {
  ConsoleRig rig;
  rig.console.PrintText(std::string(80, 'x'));
  rig.console.SetCursor(1, 75);
  // The spaces cover columns 75 to 80 and Row drops trailing blanks, which leaves 74 x's.
  rig.console.PrintChar(9);
  EXPECT_EQ(rig.Row(1), std::string(74, 'x'));
  rig.console.SetCursor(1, 1);
  // Eight of the 74 remaining x's are overwritten, so 66 follow the spaces.
  rig.console.PrintChar(9);
  EXPECT_EQ(rig.Row(1), std::string(8, ' ') + std::string(66, 'x'));
}

TEST(PrintCharScreen, NewLineOnRow24ScrollsTheRegionAndRow25StaysPut) {
  ConsoleRig rig;
  for (int row = 1; row <= 24; ++row) {
    rig.console.SetCursor(row, 1);
    rig.console.PrintText("row " + std::to_string(row));
  }
  rig.console.SetCursor(25, 1);
  rig.console.PrintText("bottom");
  rig.console.SetCursor(24, 7);
  // Row 24 is the last row of the region, so rows 2 to 24 move up by one, the text "row 1" is lost
  // and row 24 becomes blank.
  rig.console.PrintChar(13);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(rig.Row(row), "row " + std::to_string(row + 1)) << row;
  EXPECT_EQ(rig.Row(24), "");
  EXPECT_EQ(rig.Row(25), "bottom");
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{24, 1}));
}

TEST(PrintCharScreen, WrapAtTheRightEdgeWaitsForTheNextByte) {
  ConsoleRig rig(ScreenSetup(40));
  rig.console.SetCursor(24, 1);
  // The text is as long as the room, so the last byte lands in column 40 and the cursor waits at
  // 41. Only the next PutCell calls NewLine and scrolls.
  rig.console.PrintText(std::string(40, 'a'));
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{24, 41}));
  EXPECT_EQ(rig.console.Grid().ScrollCount(), 0u);
  rig.console.PrintChar('b');
  EXPECT_EQ(rig.Row(23), std::string(40, 'a'));
  EXPECT_EQ(rig.Row(24), "b");
}

// One byte on the Stream route, from a StreamColumn reached by printing.
struct StreamCase {
  const char* name;
  int column;  // StreamColumn before the byte (0 after the 8-bit counter wrapped)
  std::uint8_t byte;
  std::string written;
  int column_after;
};

// Needs the Stream route and a StreamColumn of 1 at the start. Column 0 takes 255 bytes: 1 + 255
// is 256, which the 8-bit counter holds as 0. EchoToStream applies no fit rule, so columns past W
// are reached without a line end.
void AdvanceStreamColumn(ConsoleRig& rig, int column) {
  const int steps = column == 0 ? 255 : column - 1;
  rig.console.EchoToStream(std::string(static_cast<std::size_t>(steps), 'x'));
  // Drops the x's, so that the stream afterwards holds only what the tested byte wrote.
  rig.Stream().clear();
}

TEST(PrintCharStream, BytesAndStreamColumnFollowTheStreamRules) {
  // The tab cases follow column + 8 - ((column - 1) & 7), cut to 8 bits. From 250 that is 258 - 1
  // = 257, stored as 1; from 0 it is 8 - 7 = 1. The cursor right byte adds 1 like a printable one,
  // since the stream side gives it no case of its own.
  const std::vector<StreamCase> cases = {
      {"return", 5, 13, "\r\n", 1},
      {"line feed", 5, 10, "\r\n", 1},
      {"NUL is dropped", 5, 0, "", 5},
      {"tab at 1", 1, 9, "\t", 9},
      {"tab at 5", 5, 9, "\t", 9},
      {"tab at 9", 9, 9, "\t", 17},
      {"tab past 81", 90, 9, "\t", 97},
      {"tab at 250 wraps the counter", 250, 9, "\t", 1},
      {"tab at the wrapped 0", 0, 9, "\t", 1},
      {"home", 5, 11, "\x0b", 1},
      {"form feed", 5, 12, "\x0c", 1},
      {"bell", 5, 7, "\x07", 6},
      {"printable", 5, 'A', "A", 6},
      {"printable past W", 81, 'A', "A", 82},
      {"high byte", 5, 0xC8, "\xC8", 6},
      {"cursor right byte", 5, 28, "\x1c", 6},
      {"escape byte", 5, 27, "\x1b", 6},
      {"printable at 255 wraps to 0", 255, 'A', "A", 0},
  };
  for (const StreamCase& c : cases) {
    ConsoleRig rig(StreamSetup());
    AdvanceStreamColumn(rig, c.column);
    // Stops the whole test if the setup missed its column, as the later checks would then mean
    // nothing.
    ASSERT_EQ(rig.console.Column(), c.column) << c.name;
    rig.console.PrintChar(c.byte);
    EXPECT_EQ(rig.Stream(), c.written) << c.name;
    EXPECT_EQ(rig.console.Column(), c.column_after) << c.name;
    EXPECT_EQ(rig.display.bells, 0) << c.name;
    EXPECT_EQ(rig.display.frames, 0) << c.name;
  }
}

TEST(PrintCharStream, TheGridChangesAsOnTheScreen) {
  ConsoleRig screen;
  ConsoleRig stream(StreamSetup());
  // On the grid the two cursor left bytes go back from column 9 to 7, so X replaces the w of
  // "two", and after the home byte H replaces the a in row 1. The stream keeps every byte in order
  // and only turns the return and the line feed into "\r\n".
  const std::string text = "ab\tc\rline two\x1d\x1dX\nthird\x0bH";
  for (const char c : text) {
    screen.console.PrintChar(static_cast<std::uint8_t>(c));
    stream.console.PrintChar(static_cast<std::uint8_t>(c));
  }
  EXPECT_TRUE(SameGrid(screen.console.Grid(), stream.console.Grid()));
  EXPECT_EQ(stream.console.GetCursor(), screen.console.GetCursor());
  EXPECT_EQ(stream.Row(1), "Hb      c");
  EXPECT_EQ(stream.Row(2), "line tXo");
  EXPECT_EQ(stream.Stream(), "ab\tc\r\nline two\x1d\x1dX\r\nthird\x0bH");
  EXPECT_EQ(stream.display.frames, 0);
}

TEST(PrintCharStream, EchoOffWritesNothingButMovesTheCursor) {
  ConsoleRig rig(StreamSetup());
  rig.console.SetStreamEcho(false);
  rig.console.PrintText("? abc");
  rig.console.PrintChar(13);
  EXPECT_EQ(rig.Stream(), "");
  EXPECT_EQ(rig.console.Column(), 1);
  EXPECT_EQ(rig.Row(1), "? abc");
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{2, 1}));

  // EchoToStream looks at the route but not at the echo switch, so it writes even now. The length
  // 9 is given because the NUL would otherwise end the text early.
  rig.console.EchoToStream(std::string_view("? abc\t\0d\r", 9));
  EXPECT_EQ(rig.Stream(), std::string("? abc\td\r\n"));
  EXPECT_EQ(rig.console.Column(), 1);
  rig.console.EchoToStream("xy");
  EXPECT_EQ(rig.console.Column(), 3);

  rig.console.SetStreamEcho(true);
  rig.console.PrintChar('z');
  EXPECT_EQ(rig.Stream(), std::string("? abc\td\r\nxyz"));
}

TEST(PrintCharStream, EchoToStreamWritesNothingOnTheScreenRoute) {
  ConsoleRig rig;
  rig.console.EchoToStream("abc\r");
  EXPECT_EQ(rig.Stream(), "");
  EXPECT_EQ(rig.Row(1), "");
}

TEST(Beep, RingsTheDisplayOrWritesTheBellByte) {
  ConsoleRig screen;
  screen.console.SetCursor(3, 4);
  screen.console.Beep();
  EXPECT_EQ(screen.display.bells, 1);
  EXPECT_EQ(screen.console.GetCursor(), (CursorPos{3, 4}));
  EXPECT_EQ(screen.Stream(), "");

  ConsoleRig stream(StreamSetup());
  stream.console.Beep();
  EXPECT_EQ(stream.display.bells, 0);
  EXPECT_EQ(stream.Stream(), "\x07");
  EXPECT_EQ(stream.console.GetCursor(), (CursorPos{1, 1}));

  // While a line is edited with the echo off, its bells stay out of the
  // transcript too.
  stream.console.SetStreamEcho(false);
  // Adds nothing, so the stream still holds the single byte 7 of the first Beep.
  stream.console.Beep();
  stream.console.SetStreamEcho(true);
  EXPECT_EQ(stream.Stream(), "\x07");
}

}  // namespace
}  // namespace lapscope
