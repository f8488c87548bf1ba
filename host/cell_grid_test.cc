#include "host/cell_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lapscope {
namespace {

// A grid of written cells, each a value of its own, so that a cell that a
// blank or a scroll misses, or reaches twice, shows.
CellGrid Written(int width, int height) {
  CellGrid grid(width, height);
  for (int row = 1; row <= height; ++row) {
    for (int col = 1; col <= width; ++col) {
      grid.At(row, col) = Cell{static_cast<std::uint8_t>('A' + (row * 7 + col) % 50), kConsoleColour};
    }
  }
  return grid;
}

// Every blanked row blank in every column, by the first row's copies as much
// as the first row itself; every other row as it was.
TEST(CellGridBlankRows, BlanksExactlyTheRowsOfTheRange) {
  const struct {
    int width, first, last;
  } cases[] = {{80, 1, 24}, {80, 1, 25}, {80, 5, 5}, {80, 3, 10}, {80, 25, 25}, {40, 1, 24}, {40, 12, 13}};
  for (const auto& c : cases) {
    const std::string where = "width " + std::to_string(c.width) + ", rows " + std::to_string(c.first) +
                              " to " + std::to_string(c.last);
    const CellGrid before = Written(c.width, 25);
    CellGrid grid = Written(c.width, 25);
    grid.BlankRows(c.first, c.last);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= c.width; ++col) {
        const Cell expected = row >= c.first && row <= c.last ? Cell{} : before.At(row, col);
        ASSERT_EQ(grid.At(row, col), expected) << where << ": row " << row << ", column " << col;
      }
      EXPECT_EQ(grid.RowBlanked(row), row >= c.first && row <= c.last ? 1u : 0u) << where << ": row " << row;
    }
  }
}

TEST(CellGridScroll, RowsMoveUpAndTheLastOfTheRegionIsBlank) {
  const CellGrid before = Written(80, 25);
  CellGrid grid = Written(80, 25);
  grid.ScrollRegionUp();
  for (int col = 1; col <= 80; ++col) {
    for (int row = 1; row <= 23; ++row)
      ASSERT_EQ(grid.At(row, col), before.At(row + 1, col)) << row << "," << col;
    ASSERT_EQ(grid.At(24, col), Cell{}) << col;
    ASSERT_EQ(grid.At(25, col), before.At(25, col)) << col;
  }
  EXPECT_EQ(grid.ScrollCount(), 1u);
}

}  // namespace
}  // namespace lapscope
