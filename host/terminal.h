#pragma once
// The host terminal behind the Display, KeySource and TerminalControl
// contracts: raw mode and its one snapshot, the cursor query at start, the
// window of the 25-row screen, frames written in one write each; and the
// plain byte streams of the Stream routes.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "host/byte_sink.h"
#include "host/display.h"
#include "host/host_clock.h"
#include "host/key_decoder.h"
#include "host/key_source.h"
#include "host/renderer.h"
#include "host/signals.h"
#include "host/terminal_control.h"

namespace lapscope {

// Writes all of bytes, retrying EINTR and a full non-blocking descriptor;
// gives up silently on any other failure or a write of nothing.
void WriteAll(int fd, std::string_view bytes);

// The terminal's size in rows and columns; 24 x 80 when it does not say.
TerminalSize QueryTerminalSize(int fd);

// The raw mode of the keyboard, made from the snapshot: no echo, no line
// buffering, no signal keys, no CR/LF translation, no flow control, a line
// break ignored, no output processing, 8-bit bytes, reads of at least 1 byte.
termios RawModeFrom(const termios& snapshot);

// Keys typed before the start passed through the shell's terminal mode:
// where that mode turned Enter's CR into LF, an LF waiting when raw mode
// begins is an Enter.
bool TypedAheadLfIsEnter(const termios& shell_mode);

// One terminal's settings as they were before the run, and raw mode on it.
class TtyMode {
 public:
  // Takes the snapshot; false when fd is no terminal.
  bool Take(int fd);
  bool taken() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const termios& snapshot() const { return snapshot_; }
  // TCSANOW both ways: keys typed ahead stay in the input queue.
  void MakeRaw() const;
  void Restore() const;

 private:
  int fd_ = -1;
  termios snapshot_{};
};

// Standard output as a buffered byte stream. A pipe that nobody reads, or a
// terminal that takes nothing more (a frozen connection), must not hold the
// program past a request to end it (signals given): into a pipe or a
// terminal the sink writes through a descriptor of its own that does not
// block (the same file opened again), waits for room while no Break is
// pending, and once one is, gives up what does not fit, then and from then
// on. The terminal's frames go out through it too.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd, const Signals* signals = nullptr);
  ~FdSink() override;
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  void Write(std::string_view bytes) override;
  void Flush() override;

 private:
  void WriteOut(std::string_view bytes);

  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;
  const Signals* signals_;
  int own_ = -1;  // the pipe's own non-blocking descriptor, or -1
  bool given_up_ = false;
  std::string buffer_;
};

// Standard input as a byte stream (a file or a pipe): every byte is the
// character key of that byte. Before each read of the stream, out (when
// given) is flushed: whoever feeds the stream may wait for that output first.
class StreamKeys final : public KeySource {
 public:
  StreamKeys(int fd, HostClock& clock, ByteSink* out = nullptr) : fd_(fd), clock_(clock), out_(out) {}
  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  // Drops what was read and not taken; what the stream still holds stays.
  void Discard() override { taken_ = filled_; }
  bool Ended() override { return ended_ && taken_ == filled_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  void Fill();
  int fd_;
  HostClock& clock_;
  ByteSink* out_;
  // Left uninitialised: a read fills what is used.
  std::unique_ptr<char[]> chunk_{new char[kChunk]};
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;
  bool ended_ = false;
};

// The answer to the cursor query.
struct CursorQueryResult {
  std::optional<int> row;  // the terminal's row and column of the cursor
  std::optional<int> col;
  std::optional<int> style;  // the cursor style (DECSCUSR value), when asked
  bool fenced = false;       // the device attributes came: nothing more to read
};

// Asks the terminal where its cursor is (ESC [ 6 n), with ask_style also
// its cursor style (DECRQSS), then ESC [ c as a fence, on write_fd, and
// reads the replies from read_fd through decoder until the fence or the
// timeout of the clock. Keys that come first go to keys (dropped when null),
// a Pause key raises the request on flags (when given).
CursorQueryResult QueryCursor(int write_fd, int read_fd, KeyDecoder& decoder, bool ask_style,
                              std::deque<PcKey>* keys, SignalFlags* flags, Millis timeout, HostClock& clock);

struct TerminalSetup {
  bool screen = false;    // standard output is a terminal: frames go there
  bool keyboard = false;  // standard input is a terminal: keys come from it
  bool utf8 = true;
  bool linux_console = false;  // TERM=linux
  // DECRQSS may be sent: the terminal answers it or passes over it, never
  // shows it (the Linux console has no DCS; GNU screen shows its text).
  bool ask_cursor_style = false;
};

// The terminal of the run. Without a screen Present() does nothing; without
// a keyboard the key source is not used.
class Terminal final : public Display, public KeySource, public TerminalControl {
 public:
  Terminal(const TerminalSetup& setup, Signals& signals, ByteSink& out, HostClock& clock);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Raw mode, the start sequences, the cursor query and the window. Signals
  // must be installed already.
  void Start();
  int width() const { return width_; }
  int start_row() const { return start_row_; }  // screen coordinates
  int start_col() const { return start_col_; }

  // Display.
  void Present(const CellGrid& grid, const CursorView& cursor) override;
  bool FrameDue() override;
  void Bell() override;

  // KeySource (the keyboard).
  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  void Discard() override;
  // A keyboard ends when its terminal hung up.
  bool Ended() override { return hung_up_ && keys_.empty(); }

  // TerminalControl.
  void Suspend() override;
  void Restore() override;
  bool Away() override;

 private:
  void StartScreen();
  // Reads what was typed before raw mode began, as the shell's mode made it.
  void TakeTypedAhead();
  CursorQueryResult QueryThroughDevTty() const;
  void SetFatalReset() const;
  void ReadInput();
  void Pump();
  void Enter();  // raw mode and the start sequences
  // After SIGCONT, whatever stopped the process: the terminal is taken
  // again (raw mode, the start sequences, a full redraw; no cursor query)
  // once the program is in its foreground process group.
  void Continued();
  void TakeBackAfterStop();
  void Leave();  // the terminal as it was before the run
  // Bytes for the terminal fd; standard output's go through the output's
  // sink, after what it holds.
  void Emit(int fd, std::string_view bytes);
  void DrainReplies(Millis timeout);
  // A reply to the start query that came after its deadline.
  void TakeLateReply(const InputEvent& event);
  int KeyboardTerminalFd() const;

  TerminalSetup setup_;
  Signals& signals_;
  ByteSink& out_;
  HostClock& clock_;
  TtyMode keyboard_mode_;
  KeyDecoder decoder_;
  std::deque<PcKey> keys_;
  std::optional<Renderer> renderer_;
  int width_ = 80;
  int start_row_ = 1;
  int start_col_ = 1;
  Millis last_frame_ = 0;
  Millis late_replies_until_ = 0;
  bool query_open_ = false;     // the fence of the cursor query has not come yet
  bool style_awaited_ = false;  // and the cursor style was asked, not told
  bool hung_up_ = false;
  int process_group_ = 0;
  bool awaiting_foreground_ = false;  // continued; the terminal is the shell's
  bool entered_ = false;
  bool restored_ = false;
};

}  // namespace lapscope
