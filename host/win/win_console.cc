#include "host/win/win_console.h"

#include <algorithm>
#include <iterator>

#include "host/cp437.h"
#include "host/win/console_keys.h"

namespace lapscope {
namespace {

constexpr int kRows = 25;
// About 30 ms between frames of long output.
constexpr Millis kFrameInterval = 30;
// The keys held in the program; the rest wait in the console's own buffer.
constexpr std::size_t kHeldKeysBound = 4096;
// The cursor sizes of a PC: an underline in overwrite mode, a block in
// insert mode (percent of the cell).
constexpr DWORD kUnderlineSize = 12;
constexpr DWORD kBlockSize = 100;

bool Writes(const Cell& cell) { return cell.attr != kUntouched; }

}  // namespace

WinConsole::WinConsole(HANDLE output, HANDLE input, WinSignals& signals, WinClock& clock)
    : out_(output), in_(input), signals_(signals), clock_(clock) {}

WinConsole::~WinConsole() { Restore(); }

void WinConsole::Start() {
  if (in_ != nullptr && GetConsoleMode(in_, &in_mode_)) {
    have_in_mode_ = true;
    // Single key events: no line input, no echo, no processed input (Ctrl+C
    // is the key 3), no quick-edit; a resize arrives as an event.
    SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out_ == nullptr || !GetConsoleScreenBufferInfo(out_, &info)) return;
  have_out_ = true;
  GetConsoleMode(out_, &out_mode_);
  GetConsoleCursorInfo(out_, &cursor_info_);
  attributes_ = info.wAttributes;

  const int window_rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int window_cols = info.srWindow.Right - info.srWindow.Left + 1;
  width_ = window_cols >= 80 ? 80 : 40;
  left_ = info.srWindow.Left;
  const int cursor_row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  if (window_rows >= kRows && cursor_row > kRows) {
    // Output begins right below the command line: the window ends on the
    // cursor's row.
    top_ = static_cast<SHORT>(info.dwCursorPosition.Y - (kRows - 1));
    start_row_ = kRows;
  } else {
    top_ = info.srWindow.Top;
    start_row_ = std::clamp(cursor_row, 1, kRows);
  }
  window_rows_ = window_rows;
  rows_shown_ = std::min({kRows, window_rows, static_cast<int>(info.dwSize.Y) - top_});
  start_col_ = std::clamp(info.dwCursorPosition.X - info.srWindow.Left + 1, 1, width_);
  shown_.assign(static_cast<std::size_t>(kRows * width_), Cell{' ', kUntouched});

  CONSOLE_CURSOR_INFO hidden = cursor_info_;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(out_, &hidden);
}

void WinConsole::Scroll(int rows) {
  // The region is rows 1 to 24; what scrolls out of it is gone.
  const int region = kRows - 1;
  rows = std::min(rows, region);
  const auto w = static_cast<std::size_t>(width_);
  if (first_row_ != 1 || rows_shown_ < region) {
    // A window of a few rows that follows the cursor: what it shows is
    // drawn again.
    std::fill(shown_.begin(), shown_.end(), Cell{' ', kUntouched});
    return;
  }
  const int shown = region;
  const auto right = static_cast<SHORT>(left_ + width_ - 1);
  const SMALL_RECT clip{left_, top_, right, static_cast<SHORT>(top_ + shown - 1)};
  if (rows < shown) {
    // The rows that stay move from below to the region's top, and the rows
    // they leave are filled: a destination inside the buffer, which every
    // console takes (Wine's refuses one above the buffer's first row).
    const SMALL_RECT source{left_, static_cast<SHORT>(top_ + rows), right, clip.Bottom};
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = kConsoleColour;
    ScrollConsoleScreenBufferW(out_, &source, &clip, COORD{left_, top_}, &fill);
  } else {
    for (SHORT y = clip.Top; y <= clip.Bottom; ++y) {
      DWORD done = 0;
      FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width_), COORD{left_, y}, &done);
      FillConsoleOutputAttribute(out_, kConsoleColour, static_cast<DWORD>(width_), COORD{left_, y}, &done);
    }
  }
  std::move(shown_.begin() + static_cast<std::ptrdiff_t>(rows * width_),
            shown_.begin() + static_cast<std::ptrdiff_t>(region * width_), shown_.begin());
  std::fill(shown_.begin() + static_cast<std::ptrdiff_t>((region - rows) * width_),
            shown_.begin() + static_cast<std::ptrdiff_t>(region * w), Cell{' ', kConsoleColour});
}

void WinConsole::PlaceAgain() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  const int window_rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  left_ = info.srWindow.Left;
  if (top_ + kRows > info.dwSize.Y) top_ = static_cast<SHORT>(std::max(0, info.dwSize.Y - kRows));
  window_rows_ = window_rows;
  rows_shown_ = std::min({kRows, window_rows, static_cast<int>(info.dwSize.Y) - top_});
  // A window of 24 rows or more shows the screen from row 1; a smaller one
  // keeps its first row where it can, and follows the cursor.
  first_row_ = window_rows >= kRows - 1 ? 1 : std::clamp(first_row_, 1, kRows - rows_shown_ + 1);
  // Everything the program wrote is drawn again.
  std::fill(shown_.begin(), shown_.end(), Cell{' ', kUntouched});
  cursor_.reset();
}

SHORT WinConsole::BufferRow(int row) const { return static_cast<SHORT>(top_ + row - first_row_); }

void WinConsole::Follow(int cursor_row) {
  if (window_rows_ >= kRows - 1) return;
  const int row = std::clamp(cursor_row, 1, kRows);
  const int last = first_row_ + rows_shown_ - 1;
  if (row >= first_row_ && row <= last) return;
  const int first = row < first_row_ ? row : row - rows_shown_ + 1;
  first_row_ = std::clamp(first, 1, kRows - rows_shown_ + 1);
  std::fill(shown_.begin(), shown_.end(), Cell{' ', kUntouched});
}

void WinConsole::PlaceCursor(const CursorView& cursor) {
  const int row = std::clamp(cursor.row, first_row_, first_row_ + std::max(1, rows_shown_) - 1);
  const int col = std::clamp(cursor.col, 1, width_);
  SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_ + col - 1), BufferRow(row)});
}

void WinConsole::Present(const CellGrid& grid, const CursorView& cursor) {
  last_frame_ = clock_.Now();
  const bool resized = signals_.Take(Request::Resize);
  if (!have_out_) return;
  if (resized) PlaceAgain();
  Follow(cursor.row);
  // Every scroll since the start, those before the first frame too (the
  // start rule's scroll of a run begun on the bottom row).
  if (grid.ScrollCount() != scrolls_) {
    const std::uint64_t n = grid.ScrollCount() - scrolls_;
    Scroll(n > static_cast<std::uint64_t>(kRows) ? kRows : static_cast<int>(n));
    scrolls_ = grid.ScrollCount();
  }
  // The rectangle of the cells that differ from what the console shows.
  const int last = std::min(first_row_ + rows_shown_ - 1, grid.Height());
  const int cols = std::min(width_, grid.Width());
  int r0 = last + 1, r1 = 0, c0 = cols + 1, c1 = 0;
  for (int r = first_row_; r <= last; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = grid.At(r, c);
      if (!Writes(cell) || shown_[static_cast<std::size_t>((r - 1) * width_ + (c - 1))] == cell) continue;
      r0 = std::min(r0, r);
      r1 = std::max(r1, r);
      c0 = std::min(c0, c);
      c1 = std::max(c1, c);
    }
  }
  if (r1 > 0) {
    const int h = r1 - r0 + 1;
    const int w = c1 - c0 + 1;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(h * w));
    const COORD size{static_cast<SHORT>(w), static_cast<SHORT>(h)};
    SMALL_RECT rect{static_cast<SHORT>(left_ + c0 - 1), BufferRow(r0), static_cast<SHORT>(left_ + c1 - 1),
                    BufferRow(r1)};
    // The cells the program never wrote keep what the console shows.
    ReadConsoleOutputW(out_, cells.data(), size, COORD{0, 0}, &rect);
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const Cell& cell = grid.At(r, c);
        if (!Writes(cell)) continue;
        CHAR_INFO& out = cells[static_cast<std::size_t>((r - r0) * w + (c - c0))];
        out.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
        out.Attributes = cell.attr;
        shown_[static_cast<std::size_t>((r - 1) * width_ + (c - 1))] = cell;
      }
    }
    rect = SMALL_RECT{static_cast<SHORT>(left_ + c0 - 1), BufferRow(r0), static_cast<SHORT>(left_ + c1 - 1),
                      BufferRow(r1)};
    WriteConsoleOutputW(out_, cells.data(), size, COORD{0, 0}, &rect);
  }
  if (!cursor_ || !(cursor_->row == cursor.row && cursor_->col == cursor.col)) PlaceCursor(cursor);
  if (!cursor_ || cursor_->visible != cursor.visible || cursor_->shape != cursor.shape) {
    CONSOLE_CURSOR_INFO ci;
    ci.dwSize = cursor.shape == CursorShape::Block ? kBlockSize : kUnderlineSize;
    ci.bVisible = cursor.visible ? TRUE : FALSE;
    SetConsoleCursorInfo(out_, &ci);
  }
  cursor_ = cursor;
}

bool WinConsole::FrameDue() { return clock_.Now() - last_frame_ >= kFrameInterval; }

void WinConsole::Bell() {
  if (!have_out_) return;
  DWORD written = 0;
  WriteConsoleW(out_, L"\a", 1, &written, nullptr);
}

void WinConsole::Pump() {
  if (in_ == nullptr || ended_) return;
  while (keys_.size() < kHeldKeysBound) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(in_, &count)) {
      ended_ = true;
      return;
    }
    if (count == 0) return;
    // No more events than there is room for keys: each gives one at least.
    INPUT_RECORD records[64];
    const DWORD room =
        static_cast<DWORD>(std::min<std::size_t>(std::size(records), kHeldKeysBound - keys_.size()));
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, room, &got) || got == 0) {
      ended_ = true;
      return;
    }
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        signals_.Raise(Request::Resize);
        continue;
      }
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      ConsoleKeyEvent event;
      event.virtual_key = k.wVirtualKeyCode;
      event.scan_code = k.wVirtualScanCode;
      event.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      event.control = k.dwControlKeyState;
      const ConsoleKeyResult result = MapConsoleKey(event);
      // A held key's repeats are keys, as far as the bound has room.
      if (result.key)
        keys_.insert(keys_.end(), KeyRepeatsHeld(k.wRepeatCount, keys_.size(), kHeldKeysBound), *result.key);
      if (result.request) signals_.Raise(*result.request);
    }
  }
}

std::optional<PcKey> WinConsole::TakeKey() {
  if (keys_.empty()) Pump();
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void WinConsole::Wait() {
  Pump();
  if (!keys_.empty() || Ended() || in_ == nullptr) return;
  clock_.WaitFor(in_, std::nullopt);
}

void WinConsole::Discard() {
  Pump();
  keys_.clear();
}

void WinConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  if (have_in_mode_) SetConsoleMode(in_, in_mode_);
  if (!have_out_) return;
  SetConsoleMode(out_, out_mode_);
  SetConsoleTextAttribute(out_, attributes_);
  SetConsoleCursorInfo(out_, &cursor_info_);
  // The shell's prompt follows where the console's cursor is.
  if (cursor_) PlaceCursor(*cursor_);
}

}  // namespace lapscope
