#pragma once
// The one record of the console for the whole run.

#include <cstdint>

#include "host/display.h"

namespace lapscope {

enum class OutputRoute { Screen, Stream };
enum class InputRoute { Keyboard, Stream };

struct CursorPos {
  int row = 1;
  int col = 1;
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

struct ConsoleState {
  int width = 80;   // W: 80, or 40
  int height = 25;  // H
  int scroll_top = 1;
  int scroll_bottom = 24;  // the ScrollRegion: rows 1 to H - 1
  CursorPos cursor;        // column W + 1 is the pending state of a full row
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::Underline;
  bool key_labels = false;
  OutputRoute output_route = OutputRoute::Screen;
  InputRoute input_route = InputRoute::Keyboard;
  std::uint8_t stream_column = 1;  // StreamColumn, an 8-bit counter
};

}  // namespace lapscope
