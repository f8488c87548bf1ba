#pragma once
// The console's screen as cells: the one truth of what the screen shows.
// The console layer writes it; the terminal renderer only reads it and sends
// the difference to the host terminal.

#include <cstdint>
#include <vector>

namespace lapscope {

// Light grey on black, the one colour of the console.
inline constexpr std::uint8_t kConsoleColour = 0x07;
// The attribute of a cell the program has neither written nor blanked: the
// terminal still shows there what it showed before the run.
inline constexpr std::uint8_t kUntouched = 0x00;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kConsoleColour;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A grid of Height() rows by Width() columns, rows and columns counted from 1.
// The scrolling region is rows 1 to Height() - 1; the last row never scrolls.
// It starts untouched: blanks of the attribute kUntouched.
class CellGrid {
 public:
  CellGrid(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // Rows 2 to Height() - 1 move up by one, row Height() - 1 becomes blank.
  // Every scroll is counted, so that a renderer can replay it as a scroll.
  void ScrollRegionUp();
  std::uint64_t ScrollCount() const { return scroll_count_; }

  // Blank rows first to last (inclusive), all columns.
  void BlankRows(int first, int last);

  // Every BlankRows is counted too. RowBlanked(row) is the count that the last
  // BlankRows covering the row left (carried along by scrolls), 0 if none: a
  // renderer tells by it that the row no longer shows what the terminal held
  // before the run, even where the blanked cells equal what was there.
  std::uint64_t BlankCount() const { return blank_count_; }
  std::uint64_t RowBlanked(int row) const { return row_blanked_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * width_ + (col - 1));
  }

  int width_;
  int height_;
  std::vector<Cell> cells_;
  std::uint64_t scroll_count_ = 0;
  std::uint64_t blank_count_ = 0;
  std::vector<std::uint64_t> row_blanked_;
};

}  // namespace lapscope
