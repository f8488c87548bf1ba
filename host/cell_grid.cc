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
  // One row cell by cell, the others copied from it in doubling blocks: a
  // fill of two-byte cells is not vectorised, a copy is.
  Cell* cells = cells_.data() + Index(first, 1);
  const std::size_t count = Index(last, width_) + 1 - Index(first, 1);
  const std::size_t row = std::min(count, static_cast<std::size_t>(width_));
  std::fill(cells, cells + row, Cell{});
  for (std::size_t done = row; done < count;) {
    const std::size_t n = std::min(done, count - done);
    std::copy(cells, cells + n, cells + done);
    done += n;
  }
}

}  // namespace lapscope
