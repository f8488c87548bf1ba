#pragma once
// The Windows console on the Screen and Keyboard routes, through the classic
// console API: the 25-row window of the screen buffer drawn cell by cell
// (WriteConsoleOutputW, each byte as its code page 437 glyph, each PC
// attribute as the console's own), the scrolling region moved by
// ScrollConsoleScreenBuffer, the keys from the console's key events. What
// the console had at start (its modes, cursor and text attribute) is given
// back at every end.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/cell_grid.h"
#include "host/display.h"
#include "host/key_source.h"
#include "host/terminal_control.h"
#include "host/win/win_clock.h"
#include "host/win/win_signals.h"

namespace lapscope {

class WinConsole final : public Display, public KeySource, public TerminalControl {
 public:
  // output: the console screen buffer, or null on the Stream output route;
  // input: the console input, or null on the Stream input route.
  WinConsole(HANDLE output, HANDLE input, WinSignals& signals, WinClock& clock);
  ~WinConsole() override;
  WinConsole(const WinConsole&) = delete;
  WinConsole& operator=(const WinConsole&) = delete;

  // Takes what the console has (modes, cursor, attribute), places the
  // window and switches the input to single key events.
  void Start();
  int width() const { return width_; }
  int start_row() const { return start_row_; }
  int start_col() const { return start_col_; }

  // Display
  void Present(const CellGrid& grid, const CursorView& cursor) override;
  bool FrameDue() override;
  void Bell() override;

  // KeySource
  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  void Discard() override;
  // A console that is going away ends the input: the closing steps wait
  // for no key.
  bool Ended() override { return (ended_ || signals_.Closing()) && keys_.empty(); }

  // TerminalControl: no job control on Windows.
  void Suspend() override {}
  void Restore() override;
  bool Away() override { return false; }

 private:
  void Pump();
  void Scroll(int rows);
  // After a resize of the console's window: the window placed again within
  // the buffer, and the next frame draws every cell the program wrote.
  void PlaceAgain();
  // A window of fewer than 24 rows shows the rows that hold the cursor.
  void Follow(int cursor_row);
  // The buffer row that shows a screen row.
  SHORT BufferRow(int row) const;
  void PlaceCursor(const CursorView& cursor);

  HANDLE out_;
  HANDLE in_;
  WinSignals& signals_;
  WinClock& clock_;

  // Taken at start, given back at the end.
  bool have_out_ = false;
  bool have_in_mode_ = false;
  DWORD out_mode_ = 0;
  DWORD in_mode_ = 0;
  CONSOLE_CURSOR_INFO cursor_info_{};
  WORD attributes_ = 0x07;
  bool restored_ = false;

  // The window: buffer row and column of screen row first_row_, column 1;
  // rows shown; rows of the console's window.
  SHORT top_ = 0;
  SHORT left_ = 0;
  int first_row_ = 1;
  int rows_shown_ = 25;
  int window_rows_ = 25;
  int width_ = 80;
  int start_row_ = 25;
  int start_col_ = 1;

  // What the console shows of the program's cells (attribute kUntouched:
  // what was there before the run), the grid's scroll count at the last
  // frame, and the cursor as last shown.
  std::vector<Cell> shown_;
  std::uint64_t scrolls_ = 0;
  std::optional<CursorView> cursor_;
  Millis last_frame_ = 0;

  std::deque<PcKey> keys_;
  bool ended_ = false;
};

}  // namespace lapscope
