/*
 * Turns the cell grid into the escape sequences that bring the terminal up to date, by keeping in
 * shown_ a copy of what each screen cell is believed to show. Frame follows the cursor with the
 * window, replays the grid's scrolls on terminal and copy alike, then writes only the cells where
 * copy and grid differ, and places the cursor last. Resize and Invalidate throw that knowledge
 * away, so the next frame paints everything in the window. Rows and columns count from 1, and a
 * window's offset turns a screen row into a terminal row.
 */
#include "host/tty/renderer.h"

#include <algorithm>
#include <charconv>

#include "host/cp437.h"

namespace lapscope {
namespace {

constexpr int kScreenRows = 25;
constexpr int kRegionBottom = 24;  // the grid's scrolling region is rows 1 to 24
// Unchanged cells between two changed ones that are cheaper to write again
// than to jump over with a cursor move.
constexpr int kMaxGap = 4;

// Autowrap off (a cell in the terminal's bottom-right corner must never
// scroll it), then light grey on black from a fresh attribute state.
constexpr std::string_view kRunModes = "\x1b[?7l\x1b[0;37;40m";

void AppendNumber(std::string& out, int n) {
  char digits[12];
  // Twelve characters hold any 32-bit int, the longest being -2147483648 with eleven, so the error
  // code can be ignored.
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, end);
}

void AppendCup(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

}  // namespace

int ScreenWidth(int terminal_cols) { return terminal_cols >= 80 ? 80 : 40; }

StartPlace PlaceAtStart(TerminalSize size, int width, int cursor_terminal_row) {
  const int rows = std::max(size.rows, 1);
  const int row = std::clamp(cursor_terminal_row, 1, rows);
  StartPlace place;
  place.window.cols = std::clamp(size.cols, 1, width);
  if (rows >= kScreenRows) {
    // The screen ends at the cursor's row if that lies below row 25, else it starts at the top:
    // row 30 gives offset 5 and screen row 25, row 10 gives offset 0 and screen row 10.
    place.window.offset = std::max(row - kScreenRows, 0);
    place.cursor_row = row - place.window.offset;
  } else {
    // 24 rows: screen row 25 is simply not shown. Fewer: a window onto the
    // top of the screen, which then follows the cursor.
    place.window.last_row = rows;
    place.cursor_row = row;
  }
  return place;
}

Window PlaceAgain(const Window& old, TerminalSize size, int width, int cursor_row) {
  const int rows = std::max(size.rows, 1);
  Window window;
  window.cols = std::clamp(size.cols, 1, width);
  if (rows >= kScreenRows) {
    window.offset = std::clamp(old.offset, 0, rows - kScreenRows);
    return window;
  }
  window.first_row = std::clamp(old.first_row, 1, kScreenRows - rows + 1);
  window.last_row = window.first_row + rows - 1;
  // Puts the window's first row on terminal row 1: a first row of 11 gives offset -10, so screen
  // row 20 lands on terminal row 10.
  window.offset = 1 - window.first_row;
  return FollowCursor(window, size, cursor_row);
}

Window FollowCursor(const Window& window, TerminalSize size, int cursor_row) {
  const int rows = std::max(size.rows, 1);
  if (rows >= kScreenRows - 1) return window;
  if (cursor_row >= window.first_row && cursor_row <= window.last_row) return window;
  Window moved = window;
  // Moves no further than needed: a cursor above the window becomes its first row, one below
  // becomes its last. With 10 rows and the cursor on 20, the window is 11 to 20.
  const int first = cursor_row < window.first_row ? cursor_row : cursor_row - rows + 1;
  moved.first_row = std::clamp(first, 1, kScreenRows - rows + 1);
  moved.last_row = moved.first_row + rows - 1;
  moved.offset = 1 - moved.first_row;
  return moved;
}

Renderer::Renderer(const RenderSetup& setup)
    : width_(setup.width),
      utf8_(setup.utf8),
      linux_console_(setup.linux_console),
      start_style_(setup.start_style),
      size_(setup.size),
      window_(setup.window),
      shown_(static_cast<std::size_t>(kScreenRows * setup.width)),
      erase_right_(kScreenRows + 1, false) {}

void Renderer::AppendGlyph(std::string& out, std::uint8_t b, bool utf8) {
  if (utf8) {
    out += Cp437ToUtf8(b);
  } else {
    out += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '?';
  }
}

void Renderer::MarkAll(State state) {
  for (Shown& shown : shown_) shown.state = state;
  std::fill(erase_right_.begin(), erase_right_.end(), true);
}

void Renderer::Invalidate() {
  modes_set_ = false;
  MarkAll(State::Unknown);
  // Zero matches no real position and -1 no real state, so DrawCursor sends position, shape and
  // visibility afresh.
  term_row_ = term_col_ = 0;
  cursor_visible_ = cursor_shape_ = -1;
}

void Renderer::Resize(TerminalSize size, int cursor_row) {
  size_ = size;
  window_ = PlaceAgain(window_, size, width_, cursor_row);
  MarkAll(State::Unknown);
  term_row_ = term_col_ = 0;
  erase_below_ = true;
}

void Renderer::EraseBelowWindow(std::string& out) const {
  const int below = window_.last_row + window_.offset + 1;
  if (below > size_.rows) return;
  // In the terminal's own colours, as the rows were before the run.
  AppendCup(out, below, 1);
  out += "\x1b[0m\x1b[J";
  // The reset before the erase dropped the run's colours, and cells drawn later rely on them.
  out += kRunModes;
}

int Renderer::ClampCursorRow(int row) const { return std::clamp(row, window_.first_row, window_.last_row); }

std::string Renderer::Frame(const CellGrid& grid, const CursorView& cursor) {
  std::string body;
  if (!modes_set_) {
    body += kRunModes;
    modes_set_ = true;
  }
  const Window followed = FollowCursor(window_, size_, std::clamp(cursor.row, 1, kScreenRows));
  if (followed != window_) {
    window_ = followed;
    MarkAll(State::Unknown);
  }
  // Must come before the cells are compared, or every shifted row would count as changed. It also
  // moves the erase marks along with the rows, so ForgetBlankedRows can set its marks only
  // afterwards.
  Scroll(body, grid.ScrollCount() - scroll_count_);
  scroll_count_ = grid.ScrollCount();
  ForgetBlankedRows(grid);
  DrawCells(body, grid);
  if (erase_below_) {
    EraseBelowWindow(body);
    erase_below_ = false;
  }

  std::string out;
  // Drawing moves the cursor about: a visible one would flicker along.
  if (!body.empty() && cursor_visible_ != 0) {
    out += "\x1b[?25l";
    cursor_visible_ = 0;
  }
  out += body;
  // The body left the cursor wherever the last sequence put it, so DrawCursor has to place it
  // again.
  if (!body.empty()) term_row_ = term_col_ = 0;
  DrawCursor(out, cursor);
  return out;
}

void Renderer::Scroll(std::string& out, std::uint64_t count) {
  if (count == 0) return;
  const int top = std::max(window_.first_row, 1);
  const int bottom = std::min(window_.last_row, kRegionBottom);
  if (top > bottom) return;
  // A scrolling region needs at least two rows, so a single row is repainted instead.
  if (count > static_cast<std::uint64_t>(kRegionBottom) || top == bottom) {
    // Everything the region showed has gone: repaint it from the grid.
    for (int row = top; row <= bottom; ++row) {
      for (int col = 1; col <= width_; ++col) At(row, col).state = State::Unknown;
      erase_right_[static_cast<std::size_t>(row)] = true;
    }
    return;
  }
  // With two lines and offset 5, a full window sets the region to terminal rows 6 to 29 and sends
  // two line feeds from row 29. Screen row 25 lies outside and stays put.
  const int lines = std::min(static_cast<int>(count), bottom - top + 1);
  const int term_top = top + window_.offset;
  const int term_bottom = bottom + window_.offset;
  out += "\x1b[";
  AppendNumber(out, term_top);
  out += ';';
  AppendNumber(out, term_bottom);
  out += 'r';
  AppendCup(out, term_bottom, 1);
  out.append(static_cast<std::size_t>(lines), '\n');
  out += "\x1b[r";
  // The same shift on what the terminal shows. A row that the line feeds
  // bring in is blank in whatever colours the terminal erases with, which
  // are its own where it does not erase in the current background (GNU
  // screen): painted from the grid with the next cells, on every terminal.
  for (int row = top; row <= bottom; ++row) {
    // Rows are copied upwards from the top, so each source is read before it is overwritten.
    const int from = row + lines;
    for (int col = 1; col <= width_; ++col) {
      At(row, col) = from <= bottom ? At(from, col) : Shown{' ', State::Unknown};
    }
    erase_right_[static_cast<std::size_t>(row)] =
        from <= bottom && erase_right_[static_cast<std::size_t>(from)];
  }
}

void Renderer::ForgetBlankedRows(const CellGrid& grid) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (grid.RowBlanked(row) <= blank_count_) continue;
    erase_right_[static_cast<std::size_t>(row)] = true;
    for (int col = 1; col <= width_; ++col) {
      Shown& shown = At(row, col);
      // A blanked row must lose what the terminal showed before the run, so its untouched cells
      // are now written as well.
      if (shown.state == State::Foreign) shown.state = State::Unknown;
    }
  }
  blank_count_ = grid.BlankCount();
}

bool Renderer::NeedsWrite(const Shown& shown, const Cell& cell) const {
  switch (shown.state) {
    // Attributes are not compared, since every cell is drawn in the one colour set by kRunModes.
    case State::Known: return shown.ch != cell.ch;
    case State::Unknown: return true;
    // What the terminal showed before the run stays until the program
    // writes the cell, a space included.
    case State::Foreign: return cell.attr != kUntouched;
  }
  return true;
}

void Renderer::DrawCells(std::string& out, const CellGrid& grid) {
  const int cols = std::min(window_.cols, width_);
  for (int row = window_.first_row; row <= window_.last_row; ++row) {
    int col = 1;
    while (col <= cols) {
      if (!NeedsWrite(At(row, col), grid.At(row, col))) {
        ++col;
        continue;
      }
      int end = col;
      for (int next = col + 1; next <= cols && next - end <= kMaxGap; ++next) {
        if (NeedsWrite(At(row, next), grid.At(row, next))) end = next;
      }
      AppendCup(out, row + window_.offset, col);
      for (int c = col; c <= end; ++c) {
        const std::uint8_t ch = grid.At(row, c).ch;
        AppendGlyph(out, ch, utf8_);
        At(row, c) = Shown{ch, State::Known};
      }
      col = end + 1;
    }
    // On a terminal no wider than the window there is no column to the right, and the cursor move
    // would stop on the last cell and erase it.
    if (erase_right_[static_cast<std::size_t>(row)] && size_.cols > cols) {
      AppendCup(out, row + window_.offset, cols + 1);
      out += "\x1b[K";
    }
    erase_right_[static_cast<std::size_t>(row)] = false;
  }
}

void Renderer::DrawCursor(std::string& out, const CursorView& cursor) {
  const bool on_window = cursor.row >= window_.first_row && cursor.row <= window_.last_row;
  const bool show = cursor.visible && on_window;
  const int row = ClampCursorRow(cursor.row) + window_.offset;
  const int col = std::clamp(cursor.col, 1, std::min(window_.cols, width_));
  if (row != term_row_ || col != term_col_) {
    AppendCup(out, row, col);
    term_row_ = row;
    term_col_ = col;
  }
  const int shape = static_cast<int>(cursor.shape);
  // The shape waits until the cursor is shown; cursor_shape_ stays as it was, so the change is
  // sent then.
  if (show && shape != cursor_shape_) {
    if (linux_console_) {
      out += cursor.shape == CursorShape::Block ? "\x1b[?8c" : "\x1b[?2c";
    } else {
      out += cursor.shape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
    }
    cursor_shape_ = shape;
  }
  const int visible = show ? 1 : 0;
  if (visible != cursor_visible_) {
    out += show ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  last_cursor_ = cursor;
}

void Renderer::AppendStartStyle(std::string& out) const {
  if (start_style_ >= 0) {
    out += "\x1b[";
    AppendNumber(out, start_style_);
    out += " q";
  } else {
    out += linux_console_ ? "\x1b[?0c" : "\x1b[0 q";
  }
}

std::string Renderer::EndSequence() const {
  if (!modes_set_) return {};
  std::string out;
  AppendStartStyle(out);
  // Resetting the region homes the cursor, so the move to its last place has to follow.
  out += "\x1b[r\x1b[0m\x1b[?7h";
  AppendCup(out, ClampCursorRow(last_cursor_.row) + window_.offset,
            std::clamp(last_cursor_.col, 1, std::min(window_.cols, width_)));
  out += "\x1b[?25h";
  return out;
}

std::string Renderer::BlindEndSequence() const {
  std::string out;
  AppendStartStyle(out);
  // Restoring the cursor with ESC 8 can also bring back the saved attributes and autowrap, so
  // those are reset after it. ESC is octal here because "\x1b7" would read the 7 as a hex digit.
  out += "\0337\x1b[r\0338\x1b[0m\x1b[?7h\x1b[?25h";
  return out;
}

}  // namespace lapscope
