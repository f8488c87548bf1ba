/*
 * Checks what clearing the screen and switching the key labels leave in the cell grid, the cursor
 * and the output stream. The console is first filled or written to, so that blank cells afterwards
 * prove an erasure and not merely a fresh grid. Then the operation runs, and the grid is read back
 * cell by cell or as row text.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/testing/console_rig.h"

namespace lapscope {
namespace {

// The rows get different letters, from 'b' in row 1 to 'z' in row 25 (25 % 26 = 25). A full row
// leaves the cursor pending at column W + 1; the next SetCursor ends that state, so no row wraps
// into the one below.
void FillScreen(Console& console) {
  for (int row = 1; row <= 25; ++row) {
    console.SetCursor(row, 1);
    console.PrintText(std::string(static_cast<std::size_t>(console.Width()), static_cast<char>('a' + row % 26)));
  }
}

// Both bounds are inside the range, and a cell must match in colour as well as in its blank.
bool AllBlank(const CellGrid& grid, int first_row, int last_row) {
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 1; col <= grid.Width(); ++col) {
      if (!(grid.At(row, col) == Cell{' ', kConsoleColour})) return false;
    }
  }
  return true;
}

TEST(ClearScreen, BlanksAllRowsAndHomesTheCursor) {
  for (const int width : {80, 40}) {
    ConsoleRig rig(ScreenSetup(width));
    FillScreen(rig.console);
    rig.console.ClearScreen();
    EXPECT_TRUE(AllBlank(rig.console.Grid(), 1, 25)) << width;
    EXPECT_EQ(rig.console.GetCursor(), (CursorPos{1, 1})) << width;
    EXPECT_EQ(rig.display.frames, 0) << width;
  }
}

TEST(ClearScreen, RedrawsTheKeyLabelsWhileTheyAreOn) {
  ConsoleRig rig;
  FillScreen(rig.console);
  rig.console.ToggleKeyLabels();
  rig.console.ClearScreen();
  EXPECT_TRUE(AllBlank(rig.console.Grid(), 1, 24));
  EXPECT_EQ(RowText(rig.console.Grid(), 25),
            "1       2       3       4       5       6       7       8       9       10      ");
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{1, 1}));
}

TEST(KeyLabelRow, HasOneEightCellFieldPerKeyThatFits) {
  EXPECT_EQ(Console::KeyLabelRow(80),
            "1       2       3       4       5       6       7       8       9       10      ");
  EXPECT_EQ(Console::KeyLabelRow(40), "1       2       3       4       5       ");
}

TEST(ToggleKeyLabels, RedrawsRow25AtOnceAndLeavesTheCursor) {
  ConsoleRig rig(ScreenSetup(40));
  rig.console.SetCursor(25, 1);
  rig.console.PrintText("old");
  rig.console.SetCursor(7, 9);
  rig.console.ToggleKeyLabels();
  EXPECT_TRUE(rig.console.State().key_labels);
  EXPECT_EQ(RowText(rig.console.Grid(), 25), "1       2       3       4       5       ");
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{7, 9}));
  rig.console.ToggleKeyLabels();
  EXPECT_FALSE(rig.console.State().key_labels);
  // Switching off blanks the row; the "old" that the labels covered does not come back.
  EXPECT_TRUE(AllBlank(rig.console.Grid(), 25, 25));
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{7, 9}));
}

TEST(ClearScreen, FormFeedInATextIsExactlyClearScreen) {
  for (const bool labels : {false, true}) {
    ConsoleRig by_byte;
    ConsoleRig by_call;
    for (ConsoleRig* rig : {&by_byte, &by_call}) {
      FillScreen(rig->console);
      if (labels) rig->console.ToggleKeyLabels();
      rig->console.SetCursor(12, 30);
    }
    // The literal is split because a hex escape takes in all hex digits that follow it: d, e and f
    // would otherwise join the \x0c.
    by_byte.console.PrintText(
        "abc\x0c"
        "def");
    by_call.console.PrintText("abc");
    by_call.console.ClearScreen();
    by_call.console.PrintText("def");
    EXPECT_TRUE(SameGrid(by_byte.console.Grid(), by_call.console.Grid())) << labels;
    EXPECT_EQ(by_byte.console.GetCursor(), (CursorPos{1, 4})) << labels;
  }
}

TEST(ClearScreen, OnTheStreamRouteBlanksTheGridAndWritesNothing) {
  ConsoleRig rig(StreamSetup());
  rig.console.PrintText("abc");
  rig.console.PrintChar(13);
  rig.console.PrintText("de");
  const std::string before = rig.Stream();
  rig.console.ClearScreen();
  EXPECT_EQ(rig.Stream(), before);
  // The stream column went to 4 after "abc", to 1 at byte 13 and to 3 after "de". ClearScreen
  // homes the grid cursor alone, so the two positions now differ.
  EXPECT_EQ(rig.console.Column(), 3);
  EXPECT_TRUE(AllBlank(rig.console.Grid(), 1, 25));
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{1, 1}));
}

}  // namespace
}  // namespace lapscope
