#include "host/cell_grid.h"

#include <algorithm>

namespace lapscope {

CellGrid::CellGrid(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width * height), Cell{' ', kUntouched}),
      row_blanked_(static_cast<std::size_t>(height)) {}

void CellGrid::ScrollRegionUp() {
  const int last = height_ - 1;
  auto first_cell = cells_.begin();
  auto second_row = first_cell + width_;
  auto end_of_region = first_cell + static_cast<std::ptrdiff_t>(last) * width_;
  std::move(second_row, end_of_region, first_cell);
  std::fill(end_of_region - width_, end_of_region, Cell{});
  std::move(row_blanked_.begin() + 1, row_blanked_.begin() + (last - 1) + 1, row_blanked_.begin());
  row_blanked_[static_cast<std::size_t>(last - 1)] = 0;
  ++scroll_count_;
}

void CellGrid::BlankRows(int first, int last) {
  if (first > last) return;
  ++blank_count_;
  std::fill(row_blanked_.begin() + (first - 1), row_blanked_.begin() + last, blank_count_);
  // The first row filled, the others copied from it: a fill of two-byte
  // cells goes cell by cell, a copy as a block. Figure B (2,000 checks in one
  // stream run, each clearing the screen) needs it: every cell filled, the
  // blanks cost a check 14 K instructions more and B a fifth more time, up
  // to its guard of 4.
  Cell* const blank_row = &At(first, 1);
  std::fill(blank_row, blank_row + width_, Cell{});
  for (int row = first + 1; row <= last; ++row) std::copy(blank_row, blank_row + width_, &At(row, 1));
}

}  // namespace lapscope
