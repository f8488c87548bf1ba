#pragma once
// The console: the 25-row text screen and the keyboard.
//
// Every byte that the program shows passes through PrintChar, which writes
// the cell grid (the truth of the screen) and, on the Stream route, standard
// output. The host terminal shows the grid through the Display in frames: on
// Flush(), before every wait for a key, and during long output about every
// 30 ms; never per byte. The Stream route gathers its bytes in the console
// and hands them to the sink when its buffer fills, before every key is
// taken or waited for, before anything written straight, and on Flush(): a
// program that drives both streams and waits for the output of what it sent
// has it before the console reads again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "console/printer_copy.h"
#include "errors/error_console.h"
#include "host/byte_sink.h"
#include "host/cell_grid.h"
#include "host/display.h"
#include "host/key_source.h"

namespace lapscope {

// What the host found at start.
struct ConsoleSetup {
  OutputRoute output_route = OutputRoute::Screen;
  InputRoute input_route = InputRoute::Keyboard;
  int width = 80;              // 80, or 40 on a narrow terminal
  CursorPos start;             // where the terminal's cursor stood (row 1..25)
  Printer* printer = nullptr;  // the printer copy's device; none: never ready
};

class Console final : public ErrorConsole {
 public:
  // The display, sink and keys must outlive the console.
  Console(const ConsoleSetup& setup, Display& display, ByteSink& out, KeySource& keys);
  // Hands what the Stream route still gathers to the sink.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes one byte into the grid by the control-byte table (on both routes:
  // the line editor reads the cursor back either way), and on the Stream
  // route also to the stream by its own rules.
  void PrintChar(std::uint8_t b);
  // Writes the text by the fit rule; the cursor stays right after it.
  void PrintText(std::string_view text);
  // As PrintText, then a line end.
  void PrintLine(std::string_view text);
  // The current column, from 1: the cursor column on the Screen route,
  // StreamColumn on the Stream route.
  int Column() const;
  // The screen width W: 80, or 40.
  int Width() const { return state_.width; }

  // Blanks rows 1 to 24, redraws row 25, cursor to row 1, column 1.
  void ClearScreen();

  // Keyboard route: returns at once: "", one character byte, or 0 and an
  // extended code (a keyboard whose terminal hung up ends the program). Stream route: waits for one byte; at
  // the end of the input it throws ProgramEnd{Orderly} and never returns.
  std::string PollKey();

  CursorPos GetCursor() const { return state_.cursor; }
  // Places the cursor (rows 1..25, columns 1..W + 1); writes nothing.
  void SetCursor(int row, int col);
  void ShowCursor(CursorShape shape);
  void HideCursor();
  // The bell (Screen route), or the byte 7 on the Stream route, echo or not;
  // on the stream it counts in StreamColumn like any byte.
  void Beep();
  void ToggleKeyLabels();
  // Ctrl+PrtSc: the printer copy on or off.
  void TogglePrinterCopy() override { printer_copy_.Toggle(); }
  bool PrinterCopyOn() const { return printer_copy_.on(); }
  // The W cells of row 25 while the key labels are on: W / 8 fields of 8
  // cells, "1" to "10" each followed by blanks.
  static std::string KeyLabelRow(int width);

  // --- For the line editor and the waits of the other layers. ---

  // The oldest waiting key, never blocking. On the Stream input route each
  // byte is the character key of that byte. Keys taken count as output
  // does for the frames of long output.
  std::optional<PcKey> TakeKey() override;
  // True once a Stream input has ended, or the terminal of the keyboard hung
  // up; then PollKey ends the program as at the end of a stream.
  bool InputEnded() override;
  // Sends a frame (or flushes the stream), then sleeps until a key may be
  // waiting or a signal arrived. May return without a key.
  void WaitForKey() override;
  void DiscardKeys() override;
  // CheckBreak, called in every pass of a wait that blocks inside the console
  // (PollKey on the Stream route). It may throw ProgramEnd.
  void SetCheckBreak(std::function<void()> check_break) { check_break_ = std::move(check_break); }

  // Stream output route only: while the echo is off, PrintChar changes the
  // grid and the cursor but writes nothing to the stream. EchoToStream then
  // writes text to the stream alone, as PrintChar's stream rule would.
  void SetStreamEcho(bool on) { stream_echo_ = on; }
  void EchoToStream(std::string_view text);

  // --- For the error layer. ---

  // Writes bytes straight to standard output (the fatal report, "*Break*",
  // the closing line), bypassing PrintChar's rules: on the Screen route they
  // land in the grid as a terminal would place them (13 to column 1, 10 a
  // row down, scrolling at row 24) and a frame shows them at once.
  void WriteStraight(std::string_view bytes) override;

  // A frame now (Screen route) and the stream handed over.
  void Flush() override;
  // The Stream route's gathered bytes to the sink, which may keep them
  // buffered in turn: no system call of its own.
  void ReleaseStream();

  // The end rules: key labels off, the cursor shown at the console cursor,
  // nothing cleared; a last frame.
  void Finish() override;
  bool KeyboardAndScreen() const override {
    return state_.input_route == InputRoute::Keyboard && state_.output_route == OutputRoute::Screen;
  }

  const ConsoleState& State() const { return state_; }
  const CellGrid& Grid() const { return grid_; }

 private:
  // The row 25 start rule: the one scroll owed before the first screen
  // operation of the run.
  void BeginScreenOperation() {
    if (scroll_before_first_output_) {
      scroll_before_first_output_ = false;
      grid_.ScrollRegionUp();
    }
  }

  // The grid side of PrintChar: the control-byte table, on both routes.
  void GridChar(std::uint8_t b);
  void PutCell(std::uint8_t b);
  // Printable bytes (32 to 255) from the cursor, as PutCell of each would
  // place them, wrapping at the right edge.
  void PutRun(std::string_view run);
  void NewLine();
  void CursorRight();
  void CursorLeft();

  // The stream side of PrintChar, StreamColumn included.
  void StreamChar(std::uint8_t b);
  void StreamRun(std::string_view run);  // bytes 32 to 255 only
  void StreamLineEnd();                  // 13 and 10 alike
  void StreamByte(char c) {
    if (stream_len_ == kStreamBuffer) ReleaseStream();
    stream_buf_[stream_len_++] = c;
  }
  bool Echoing() const { return state_.output_route == OutputRoute::Stream && stream_echo_; }

  void BlankScreen();  // ClearScreen on the grid only
  void DrawRow25();

  // Long output shows progress now and then, never per byte.
  void CountOutput(std::size_t bytes) {
    unchecked_bytes_ += bytes;
    if (unchecked_bytes_ >= kFrameCheckBytes) CheckFrameDue();
  }
  void CheckFrameDue();
  void Present();
  CursorView View() const;

  static constexpr std::size_t kFrameCheckBytes = 512;
  static constexpr std::size_t kStreamBuffer = 4096;

  ConsoleState state_;
  CellGrid grid_;
  Display& display_;
  ByteSink& out_;
  KeySource& keys_;
  std::function<void()> check_break_;
  PrinterCopy printer_copy_;
  bool stream_echo_ = true;
  bool scroll_before_first_output_ = false;  // the row 25 rule at start
  std::size_t unchecked_bytes_ = 0;          // printed or taken since FrameDue() was asked
  // Left uninitialised: only the first stream_len_ bytes are ever read.
  std::array<char, kStreamBuffer> stream_buf_;
  std::size_t stream_len_ = 0;
};

}  // namespace lapscope
