#pragma once
// The renderer: what the host terminal shows, and the bytes that make it show
// a new frame of the cell grid. Pure: no file descriptor; the terminal writes
// the strings it returns.

#include <cstdint>
#include <string>
#include <vector>

#include "host/cell_grid.h"
#include "host/display.h"

namespace lapscope {

struct TerminalSize {
  int rows = 24;
  int cols = 80;
};

// Where the 25-row screen lies on the terminal's rows: screen row r is shown
// on terminal row r + offset while first_row <= r <= last_row; screen columns
// 1 to cols are shown (the terminal may be narrower than the screen).
struct Window {
  int offset = 0;
  int first_row = 1;
  int last_row = 25;
  int cols = 80;
  friend bool operator==(const Window&, const Window&) = default;
};

// The screen width for a terminal of that many columns: 80, or 40.
int ScreenWidth(int terminal_cols);

// The window at start, from the terminal row the cursor stands on, and the
// screen row the cursor then stands on.
struct StartPlace {
  Window window;
  int cursor_row = 1;
};
StartPlace PlaceAtStart(TerminalSize size, int width, int cursor_terminal_row);

// The window again after a resize, keeping the screen where it was as far as
// the new size allows; cursor_row is the screen row of the cursor.
Window PlaceAgain(const Window& old, TerminalSize size, int width, int cursor_row);

// On a terminal of fewer than 24 rows the window follows the cursor: the same
// window while the row is shown, else the nearest one that shows it.
Window FollowCursor(const Window& window, TerminalSize size, int cursor_row);

struct RenderSetup {
  int width = 80;              // W
  bool utf8 = true;            // glyphs as UTF-8, else ASCII and '?'
  bool linux_console = false;  // TERM=linux: cursor shapes by ESC [ ? n c
  TerminalSize size;
  Window window;
  // The cursor style (a DECSCUSR value) that the terminal reported at start,
  // which the end gives back; -1 when it did not tell: the default then.
  int start_style = -1;
};

class Renderer {
 public:
  explicit Renderer(const RenderSetup& setup);

  // The bytes of the next frame: the modes of the run on the first frame,
  // scrolls replayed as scrolls, the cells that differ, the cursor. Empty
  // when the terminal already shows all of it.
  std::string Frame(const CellGrid& grid, const CursorView& cursor);

  // The terminal's size changed: the window is placed again and the next
  // frame redraws every cell it shows, and erases the terminal's rows below
  // it: they held nothing before the run, only what a terminal that pushes
  // its rows down as it grows moved there (a stale copy of the last rows).
  void Resize(TerminalSize size, int cursor_row);

  // The terminal was handed back (a stop): the next frame sets the modes
  // again and redraws every cell.
  void Invalidate();

  // The terminal told its cursor style after the start.
  void SetStartStyle(int style) { start_style_ = style; }

  // What gives the terminal back as the shell expects it after the last
  // frame: the cursor style of the start, scroll region, attributes,
  // autowrap, the cursor shown at the last frame's cursor. Empty when no
  // frame went out.
  std::string EndSequence() const;

  // The same without knowing where the cursor is: for a fatal signal, which
  // cannot build a string. Saves and restores the cursor around the region
  // reset, which homes it.
  std::string BlindEndSequence() const;

  const Window& window() const { return window_; }
  bool modes_set() const { return modes_set_; }

  // The glyph bytes of one cell byte; never a control byte.
  static void AppendGlyph(std::string& out, std::uint8_t b, bool utf8);

 private:
  enum class State : std::uint8_t {
    Known,    // shows ch, light grey on black
    Unknown,  // anything: written on the next frame
    Foreign,  // what the terminal showed before the run, never drawn by us
  };
  struct Shown {
    std::uint8_t ch = ' ';
    State state = State::Foreign;
  };

  Shown& At(int row, int col) { return shown_[static_cast<std::size_t>((row - 1) * width_ + (col - 1))]; }
  void MarkAll(State state);
  void Scroll(std::string& out, std::uint64_t count);
  void ForgetBlankedRows(const CellGrid& grid);
  void DrawCells(std::string& out, const CellGrid& grid);
  void DrawCursor(std::string& out, const CursorView& cursor);
  void EraseBelowWindow(std::string& out) const;
  bool NeedsWrite(const Shown& shown, const Cell& cell) const;
  void AppendStartStyle(std::string& out) const;
  int ClampCursorRow(int row) const;

  int width_;
  bool utf8_;
  bool linux_console_;
  int start_style_;
  TerminalSize size_;
  Window window_;
  std::vector<Shown> shown_;  // by screen row and column, 25 x W
  // Rows whose part right of the screen (a terminal wider than W) is to be
  // erased with the next frame: blanked or redrawn rows.
  std::vector<bool> erase_right_;

  bool modes_set_ = false;    // SGR and autowrap of the run are in force
  bool erase_below_ = false;  // a resize: the next frame erases below the window
  bool seen_grid_ = false;    // the counters below are the grid's
  std::uint64_t scroll_count_ = 0;
  std::uint64_t blank_count_ = 0;
  // The terminal's cursor as the last frame left it; 0 when not known.
  int term_row_ = 0;
  int term_col_ = 0;
  int cursor_visible_ = -1;  // -1 not known, 0 hidden, 1 shown
  int cursor_shape_ = -1;    // -1 not known, else the CursorShape
  CursorView last_cursor_;
};

}  // namespace lapscope
