/*
 * Frames are recorded by copy, so a test can look at a row after the program has gone on, and
 * scripted keys leave the queue in the order they were pushed.
 */
#include "host/testing/fakes.h"

namespace lapscope {

std::string RowText(const CellGrid& grid, int row) {
  std::string text;
  text.reserve(static_cast<std::size_t>(grid.Width()));
  // Columns count from 1, so a grid 80 wide is read from 1 to 80 inclusive.
  for (int col = 1; col <= grid.Width(); ++col) text.push_back(static_cast<char>(grid.At(row, col).ch));
  return text;
}

void FakeDisplay::Present(const CellGrid& grid, const CursorView& cursor) {
  ++frames;
  last_grid = grid;
  last_cursor = cursor;
}

bool FakeDisplay::FrameDue() {
  ++frame_due_calls;
  return frame_due;
}

std::string FakeDisplay::LastRow(int row) const {
  return last_grid ? RowText(*last_grid, row) : std::string();
}

std::optional<PcKey> FakeKeySource::TakeKey() {
  if (keys.empty()) return std::nullopt;
  const PcKey key = keys.front();
  keys.pop_front();
  return key;
}

void FakeKeySource::Wait() {
  ++waits;
  if (on_wait) on_wait();
}

void FakeKeySource::PushText(std::string_view text) {
  for (const char c : text) PushChar(static_cast<std::uint8_t>(c));
}

}  // namespace lapscope
