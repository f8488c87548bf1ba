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
  const std::size_t from = Index(first, 1);
  const std::size_t to = Index(last, width_) + 1;
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(from),
            cells_.begin() + static_cast<std::ptrdiff_t>(to), Cell{});
}

}  // namespace lapscope
