/*
 * Blanks the scroll region and redraws the bottom row, which shows the key labels while they are
 * switched on. Clearing and toggling both go through DrawRow25, which changes only the grid.
 */
#include "console/console.h"

#include <string>

namespace lapscope {

void Console::ClearScreen() {
  BeginScreenOperation();
  // The grid only: on the Stream route the stream gets nothing and
  // StreamColumn stays.
  BlankScreen();
}

void Console::BlankScreen() {
  grid_.BlankRows(state_.scroll_top, state_.scroll_bottom);
  DrawRow25();
  state_.cursor = CursorPos{1, 1};
}

void Console::ToggleKeyLabels() {
  BeginScreenOperation();
  state_.key_labels = !state_.key_labels;
  DrawRow25();
}

void Console::DrawRow25() {
  const int row = state_.height;
  grid_.BlankRows(row, row);
  // The row is already blank here, so switching the labels off erases them.
  if (!state_.key_labels) return;
  const std::string labels = KeyLabelRow(state_.width);
  for (int col = 1; col <= state_.width; ++col) {
    grid_.At(row, col).ch = static_cast<std::uint8_t>(labels[static_cast<std::size_t>(col - 1)]);
  }
}

std::string Console::KeyLabelRow(int width) {
  std::string row(static_cast<std::size_t>(width), ' ');
  // Width 80 gives ten fields of eight columns: 1 stands at column 1, 10 starts at column 73.
  for (int field = 0; field < width / 8; ++field) {
    const std::string number = std::to_string(field + 1);
    row.replace(static_cast<std::size_t>(field * 8), number.size(), number);
  }
  return row;
}

}  // namespace lapscope
