#pragma once
// The Screen route's view of the host terminal: it shows the cell grid.

#include "host/cell_grid.h"

namespace lapscope {

enum class CursorShape { Underline, Block };

// Where and how the visible cursor is shown with a frame.
struct CursorView {
  int row = 1;  // 1..grid height
  int col = 1;  // 1..grid width (the pending column W + 1 is shown on column W)
  bool visible = false;
  CursorShape shape = CursorShape::Underline;
};

class Display {
 public:
  virtual ~Display() = default;

  // Sends one frame: whatever differs between what the terminal shows and the
  // grid (scrolls of the grid's region replayed as scrolls), and the cursor.
  // One write to the terminal at most.
  virtual void Present(const CellGrid& grid, const CursorView& cursor) = 0;

  // True when the last frame went out long enough ago (about 30 ms) that long
  // output should show progress with a new frame.
  virtual bool FrameDue() = 0;

  // Sounds the bell at once; screen and cursor do not change.
  virtual void Bell() = 0;
};

}  // namespace lapscope
