#pragma once
// Frames for the contract of Display: each case hands a display the same
// frames, whether it is the terminal in a tmux pane or the in-memory fake, so
// that what the pane shows can be held against what the fake records.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "host/cell_grid.h"
#include "host/display.h"

namespace lapscope_e2e {

using lapscope::CellGrid;
using lapscope::CursorView;
using lapscope::Display;

inline void Put(CellGrid& grid, int row, int col, std::string_view bytes) {
  for (char byte : bytes) {
    if (col > grid.Width()) break;
    grid.At(row, col++) = lapscope::Cell{static_cast<std::uint8_t>(byte), lapscope::kConsoleColour};
  }
}

// A screen as the console starts it: every row blanked.
inline CellGrid BlankScreen() {
  CellGrid grid(80, 25);
  grid.BlankRows(1, 25);
  return grid;
}

// Every byte's glyph, control bytes and the upper half included, 64 to a
// row; and the last cell of the last row, which a terminal must show without
// scrolling.
inline void PresentGlyphs(Display& display) {
  CellGrid grid = BlankScreen();
  Put(grid, 1, 1, "Every glyph:");
  for (int byte = 0; byte < 256; ++byte) {
    Put(grid, 3 + byte / 64, 1 + byte % 64, std::string(1, static_cast<char>(byte)));
  }
  Put(grid, 25, 70, "last cell:");
  Put(grid, 25, 80, "Z");
  display.Present(grid, {12, 7, true});
}

// Frames that scroll the region one row at a time and write the row that
// came in, while the last row stays.
inline void PresentScrolls(Display& display) {
  CellGrid grid = BlankScreen();
  for (int row = 1; row <= 24; ++row) Put(grid, row, 1, "row " + std::to_string(row));
  Put(grid, 25, 1, "the last row never scrolls");
  display.Present(grid, {24, 7, true});
  for (int n = 1; n <= 5; ++n) {
    grid.ScrollRegionUp();
    Put(grid, 24, 1, "new " + std::to_string(n) + " \xdb\xb1");
    display.Present(grid, {24, 9, true});
  }
}

// Full rows, then some blanked and a few cells changed, with the cursor
// hidden; then the cursor on the pending column after the last.
inline void PresentRewrites(Display& display) {
  CellGrid grid = BlankScreen();
  for (int row = 1; row <= 25; ++row) {
    Put(grid, row, 1, std::string(80, static_cast<char>('A' + row % 26)));
  }
  display.Present(grid, {1, 1, true});
  grid.BlankRows(3, 20);
  Put(grid, 10, 75, "tail\x10");
  Put(grid, 21, 40, "\xc9\xcd\xbb");
  Put(grid, 2, 80, "!");
  display.Present(grid, {10, 3, false});
  Put(grid, 5, 1, "pending");
  display.Present(grid, {5, 81, true});
}

struct DisplayCase {
  const char* name;
  void (*present)(Display&);
};

inline void PrintTo(const DisplayCase& display_case, std::ostream* out) { *out << display_case.name; }

inline constexpr DisplayCase kDisplayCases[] = {
    {"Glyphs", PresentGlyphs},
    {"Scrolls", PresentScrolls},
    {"Rewrites", PresentRewrites},
};

}  // namespace lapscope_e2e
