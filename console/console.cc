#include "console/console.h"

#include <algorithm>

#include "errors/run_time_error.h"

namespace lapscope {

namespace {

constexpr int kHeight = 25;

ConsoleState StartState(const ConsoleSetup& setup) {
  ConsoleState state;
  state.width = setup.width;
  state.height = kHeight;
  state.scroll_top = 1;
  state.scroll_bottom = kHeight - 1;
  state.output_route = setup.output_route;
  state.input_route = setup.input_route;
  // The first output goes right below the command line; from row 25 that
  // needs the one scroll owed at the first screen operation.
  state.cursor.row = std::clamp(setup.start.row, 1, state.scroll_bottom);
  state.cursor.col = std::clamp(setup.start.col, 1, setup.width + 1);
  return state;
}

std::string KeyText(const PcKey& key) {
  std::string text;
  if (key.extended) text.push_back('\0');
  text.push_back(static_cast<char>(key.code));
  return text;
}

}  // namespace

Console::Console(const ConsoleSetup& setup, Display& display, ByteSink& out, KeySource& keys)
    : state_(StartState(setup)),
      grid_(setup.width, kHeight),
      display_(display),
      out_(out),
      keys_(keys),
      printer_copy_(setup.printer),
      scroll_before_first_output_(setup.start.row >= kHeight) {}

Console::~Console() { ReleaseStream(); }

void Console::ReleaseStream() {
  if (stream_len_ == 0) return;
  out_.Write(std::string_view(stream_buf_.data(), stream_len_));
  stream_len_ = 0;
}

void Console::SetCursor(int row, int col) {
  BeginScreenOperation();
  state_.cursor.row = std::clamp(row, 1, state_.height);
  state_.cursor.col = std::clamp(col, 1, state_.width + 1);
}

void Console::ShowCursor(CursorShape shape) {
  state_.cursor_visible = true;
  state_.cursor_shape = shape;
}

void Console::HideCursor() { state_.cursor_visible = false; }

std::string Console::PollKey() {
  ReleaseStream();
  if (state_.input_route == InputRoute::Keyboard) {
    const std::optional<PcKey> key = keys_.TakeKey();
    if (key) return KeyText(*key);
    // A terminal that hung up gives no more keys: the end, as for a stream.
    if (keys_.Ended()) throw ProgramEnd{ProgramEnd::Kind::Orderly};
    return {};
  }
  for (;;) {
    if (const std::optional<PcKey> key = keys_.TakeKey()) return KeyText(*key);
    // A Break requested before the end of the stream is acted on first.
    if (check_break_) check_break_();
    if (InputEnded()) throw ProgramEnd{ProgramEnd::Kind::Orderly};
    WaitForKey();
  }
}

std::optional<PcKey> Console::TakeKey() {
  ReleaseStream();
  // Keys that keep coming leave no wait to send a frame before: the screen
  // follows them as it follows long output (a resize included).
  CountOutput(1);
  return keys_.TakeKey();
}

bool Console::InputEnded() { return keys_.Ended(); }

void Console::WaitForKey() {
  printer_copy_.Push();
  Flush();
  keys_.Wait();
}

void Console::DiscardKeys() { keys_.Discard(); }

void Console::WriteStraight(std::string_view bytes) {
  if (state_.output_route == OutputRoute::Stream) {
    ReleaseStream();
    out_.Write(bytes);
    out_.Flush();
    return;
  }
  BeginScreenOperation();
  CursorPos& cursor = state_.cursor;
  for (const char c : bytes) {
    switch (c) {
      case '\r': cursor.col = 1; break;
      case '\n':
        // A terminal's line feed keeps the column; a full row's pending
        // state ends on its last cell.
        cursor.col = std::min(cursor.col, state_.width);
        if (cursor.row < state_.scroll_bottom) {
          ++cursor.row;
        } else {
          grid_.ScrollRegionUp();
          cursor.row = state_.scroll_bottom;
        }
        break;
      default: PutCell(static_cast<std::uint8_t>(c)); break;
    }
  }
  Present();
}

void Console::Flush() {
  if (state_.output_route == OutputRoute::Stream) {
    ReleaseStream();
    out_.Flush();
  } else {
    Present();
  }
}

void Console::Finish() {
  BeginScreenOperation();
  if (state_.key_labels) {
    state_.key_labels = false;
    DrawRow25();
  }
  state_.cursor_visible = true;
  Flush();
  printer_copy_.End();
}

void Console::CheckFrameDue() {
  unchecked_bytes_ = 0;
  if (state_.output_route == OutputRoute::Screen && display_.FrameDue()) Present();
}

void Console::Present() {
  unchecked_bytes_ = 0;
  display_.Present(grid_, View());
}

CursorView Console::View() const {
  CursorView view;
  view.row = state_.cursor.row;
  view.col = std::min(state_.cursor.col, state_.width);
  view.visible = state_.cursor_visible;
  view.shape = state_.cursor_shape;
  return view;
}

}  // namespace lapscope
