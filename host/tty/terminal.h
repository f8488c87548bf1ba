#pragma once
// The host terminal behind the Display, KeySource and TerminalControl
// contracts: raw mode on its one snapshot (tty_mode.h), the cursor query at
// start (cursor_query.h), the window of the 25-row screen, frames written in
// one write each. The byte streams of the Stream routes are fd_sink.h and
// stream_keys.h.

#include <deque>
#include <optional>
#include <string_view>

#include "host/byte_sink.h"
#include "host/display.h"
#include "host/host_clock.h"
#include "host/key_source.h"
#include "host/posix/signals.h"
#include "host/terminal_control.h"
#include "host/tty/cursor_query.h"
#include "host/tty/key_decoder.h"
#include "host/tty/renderer.h"
#include "host/tty/terminal_modes.h"
#include "host/tty/tty_mode.h"

namespace lapscope {

struct TerminalSetup {
  bool screen = false;    // standard output is a terminal: frames go there
  bool keyboard = false;  // standard input is a terminal: keys come from it
  bool utf8 = true;
  bool linux_console = false;  // TERM=linux
  // DECRQSS may be sent: the terminal answers it or passes over it, never
  // shows it (the Linux console has no DCS; GNU screen shows its text).
  bool ask_cursor_style = false;
  // mlterm, which draws its underline cursor in the default foreground
  // colour and ignores the cursor colour's OSC 12.
  bool mlterm = false;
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

  // A sleep of a wait that takes no keys (another program's lock, the
  // printer's, the closing pause), to the deadline or until a signal's
  // wake-up or the keyboard's input: what came is read, so that a request
  // the terminal reports as a key (Ctrl+Break, Pause, Ctrl+PrtSc) is raised
  // within the wait, and the keys are held in order for the key waits. While
  // kHeldKeysBound keys are held, or the keyboard is out of reach, it sleeps
  // as the clock does and the keys wait in the terminal's own queue.
  void SleepReading(Millis deadline);

  // TerminalControl.
  void Suspend() override;
  void Restore() override;
  bool Away() override;

 private:
  void StartScreen();
  // Reads what was typed before raw mode began, as the shell's mode made it.
  void TakeTypedAhead();
  CursorQueryResult QueryThroughDevTty(QueryAsks asks) const;
  void SetFatalReset() const;
  bool KeyboardInReach() const;
  // One read of what the keyboard has waiting.
  void ReadInput();
  void Pump();
  void Enter();  // raw mode and the start sequences
  // The replies of the start query that the decoder takes as such now.
  void ExpectReplies(bool cursor_report);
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
  // Nothing more of the start query is awaited.
  void CloseQuery();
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
  bool query_open_ = false;          // the fence of the cursor query has not come yet
  bool style_awaited_ = false;       // and the cursor style was asked, not told
  bool colour_awaited_ = false;      // the cursor colour likewise
  bool protocol_awaited_ = false;    // the keyboard protocol's flags likewise
  bool alt_mode_awaited_ = false;    // mode 1036 likewise
  bool foreground_awaited_ = false;  // mlterm's foreground colour likewise
  TerminalModes modes_;
  bool hung_up_ = false;
  int process_group_ = 0;
  bool awaiting_foreground_ = false;  // continued; the terminal is the shell's
  bool entered_ = false;
  bool restored_ = false;
};

}  // namespace lapscope
