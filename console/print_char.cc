#include "console/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lapscope {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;

}  // namespace

void Console::PrintChar(std::uint8_t b) {
  BeginScreenOperation();
  if (b >= 32) {
    PutCell(b);
  } else {
    GridChar(b);
  }
  if (Echoing()) StreamChar(b);
  if (printer_copy_.on()) printer_copy_.Put(b);
  CountOutput(1);
}

void Console::PutCell(std::uint8_t b) {
  if (state_.cursor.col > state_.width) NewLine();
  grid_.At(state_.cursor.row, state_.cursor.col) = Cell{b, kConsoleColour};
  ++state_.cursor.col;
}

void Console::PutRun(std::string_view run) {
  while (!run.empty()) {
    if (state_.cursor.col > state_.width) NewLine();
    const auto room = static_cast<std::size_t>(state_.width - state_.cursor.col + 1);
    const std::size_t n = std::min(room, run.size());
    Cell* cells = &grid_.At(state_.cursor.row, state_.cursor.col);
    for (std::size_t k = 0; k < n; ++k) cells[k] = Cell{static_cast<std::uint8_t>(run[k]), kConsoleColour};
    state_.cursor.col += static_cast<int>(n);
    run.remove_prefix(n);
  }
}

void Console::NewLine() {
  state_.cursor.col = 1;
  if (state_.cursor.row < state_.scroll_bottom) {
    ++state_.cursor.row;
  } else {
    // Row 24, or row 25 reached by SetCursor: the region scrolls, row 25 stays.
    grid_.ScrollRegionUp();
    state_.cursor.row = state_.scroll_bottom;
  }
}

void Console::GridChar(std::uint8_t b) {
  CursorPos& cursor = state_.cursor;
  switch (b) {
    case kBell:
      // On the Stream route the stream side writes the byte 7 instead.
      if (state_.output_route == OutputRoute::Screen) display_.Bell();
      break;
    case kTab:
      // W is a multiple of 8, so the pending column W + 1 is a tab stop too.
      do {
        PutCell(' ');
      } while ((cursor.col - 1) % 8 != 0);
      break;
    case kLineFeed:
    case kReturn: NewLine(); break;
    case kHome: cursor = CursorPos{1, 1}; break;
    case kFormFeed: BlankScreen(); break;
    case kCursorRight: CursorRight(); break;
    case kCursorLeft: CursorLeft(); break;
    case kCursorUp:
      if (cursor.row > state_.scroll_top && cursor.row <= state_.scroll_bottom) --cursor.row;
      break;
    case kCursorDown:
      if (cursor.row < state_.scroll_bottom) ++cursor.row;
      break;
    default:
      PutCell(b);  // no function: shown as its glyph
      break;
  }
}

void Console::CursorRight() {
  CursorPos& cursor = state_.cursor;
  if (cursor.col < state_.width) {
    ++cursor.col;
  } else if (cursor.row < state_.scroll_bottom) {
    // Rows 1 to 23 only: it never scrolls, and row 25 keeps it.
    ++cursor.row;
    cursor.col = 1;
  }
}

void Console::CursorLeft() {
  CursorPos& cursor = state_.cursor;
  if (cursor.col > 1) {
    --cursor.col;
  } else if (cursor.row > state_.scroll_top && cursor.row <= state_.scroll_bottom) {
    --cursor.row;
    cursor.col = state_.width;
  }
}

void Console::StreamChar(std::uint8_t b) {
  std::uint8_t& column = state_.stream_column;
  switch (b) {
    case kReturn:
    case kLineFeed: StreamLineEnd(); break;
    case 0: break;
    case kTab:
      StreamByte(static_cast<char>(b));
      // The next column of the form 8k + 1, counted modulo 256 like the column.
      column = static_cast<std::uint8_t>(column + 8 - ((column - 1) & 7));
      break;
    case kHome:
    case kFormFeed:
      StreamByte(static_cast<char>(b));
      column = 1;
      break;
    default:
      StreamByte(static_cast<char>(b));
      ++column;
      break;
  }
}

void Console::StreamLineEnd() {
  StreamByte('\r');
  StreamByte('\n');
  state_.stream_column = 1;
}

void Console::StreamRun(std::string_view run) {
  if (run.size() > kStreamBuffer - stream_len_) ReleaseStream();
  if (run.size() >= kStreamBuffer) {
    out_.Write(run);
  } else {
    run.copy(stream_buf_.data() + stream_len_, run.size());
    stream_len_ += run.size();
  }
  state_.stream_column = static_cast<std::uint8_t>(state_.stream_column + run.size());
}

void Console::EchoToStream(std::string_view text) {
  if (state_.output_route != OutputRoute::Stream) return;
  for (const char c : text) StreamChar(static_cast<std::uint8_t>(c));
}

void Console::Beep() {
  if (state_.output_route == OutputRoute::Stream) {
    // A line edited with the echo off leaves a clean transcript: its bells
    // would stand before the text they rang for.
    if (stream_echo_) StreamChar(kBell);
  } else {
    display_.Bell();
  }
}

}  // namespace lapscope
