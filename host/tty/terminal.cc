#include "host/tty/terminal.h"

// Escape sequences the host terminal sends (CSI is ESC [); the start query's
// are sent by cursor_query.cc, the keyboard's modes and the cursor colour
// are terminal_modes.h's:
//
//   At start, keyboard    CSI ? 1036 h      xterm: Alt sends an ESC prefix
//                         CSI ? 1 h ESC =   keypad transmit mode
//   At start, screen      CSI 6 n           report the cursor position
//                         DCS $ q SP q ST   DECRQSS: the cursor style (not
//                                           on TERM=linux, which has no DCS,
//                                           nor under GNU screen, which
//                                           shows a DCS's text)
//                         OSC 12 ; ? ST     the cursor colour (not on
//                                           TERM=linux: no OSC colours)
//                         CSI ? u           the keyboard protocol's flags
//                                           (where the keyboard is this
//                                           terminal)
//                         CSI c             device attributes: the fence
//   After the query       CSI > 1 u         the protocol's flag 1, where
//                                           CSI ? u was answered
//                         OSC 12 ; rgb:aaaa/aaaa/aaaa ST  light grey cursor
//   First frame, and the  CSI ? 7 l         autowrap off: the bottom-right
//   first after a stop                      cell never scrolls the terminal
//                         CSI 0 ; 37 ; 40 m light grey on black
//   Every frame           CSI t ; b r       scrolling region (DECSTBM) on the
//                                           window's rows 1-24, then
//                         CSI b ; 1 H, LF   line feeds at its bottom margin,
//                         CSI r             region reset (homes the cursor)
//                         CSI r ; c H       cursor position (CUP)
//                         CSI ? 25 l / h    cursor hidden / shown (DECTCEM)
//                         CSI 4 SP q        steady underline (DECSCUSR)
//                         CSI 2 SP q        steady block
//                         CSI ? 2 c         underline, TERM=linux
//                         CSI ? 8 c         block, TERM=linux
//   Bell                  BEL
//   At the end, and       CSI n SP q        the cursor style reported at
//   before a stop                           start; where none was, CSI 0 SP q,
//                                           the default (CSI ? 0 c on
//                                           TERM=linux)
//                         CSI r             region reset
//                         CSI 0 m           attributes reset
//                         CSI ? 7 h         autowrap on
//                         CSI r ; c H       the console cursor
//                         CSI ? 25 h        cursor shown
//                         CSI ? 1036 l      Alt mode back
//                         CSI ? 1 l ESC >   keypad transmit mode off
//                         CSI < u           the protocol's flags popped
//                         OSC 12 ; c ST     the cursor colour told at start,
//                                           else OSC 112 ST, the default
//   Fatal signal          the same, with ESC 7 / ESC 8 around the region
//                         reset instead of CUP (the handler cannot know the
//                         cursor)
//
// Received, through the key decoder: the keys (see key_decoder.cc), and
//                         CSI r ; c R       the cursor report, while asked
//                         DCS 1 $ r n SP q ST  the cursor style, while asked
//                         OSC 12 ; c ST/BEL the cursor colour, while asked
//                         CSI ? flags u     the keyboard protocol's flags
//                         CSI ? ... c       device attributes
//
// Cell bytes never reach the terminal as they are: each is its code page 437
// glyph in UTF-8, or printable ASCII and '?' (renderer.cc).

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/write_all.h"
#include "host/tty/terminal_input.h"

namespace lapscope {
namespace {

constexpr Millis kQueryTimeout = 500;
// Replies still owed at the end are waited for this long, no more.
constexpr Millis kLateReplyTimeout = 100;
// How long after the cursor query a position report still counts as its
// answer when the fence has not come yet.
constexpr Millis kLateReplyWindow = 5000;
constexpr Millis kFrameInterval = 30;

}  // namespace

Terminal::Terminal(const TerminalSetup& setup, Signals& signals, ByteSink& out, HostClock& clock)
    : setup_(setup), signals_(signals), out_(out), clock_(clock), decoder_(setup.utf8) {}

Terminal::~Terminal() { Restore(); }

int Terminal::KeyboardTerminalFd() const { return setup_.screen ? STDOUT_FILENO : STDIN_FILENO; }

void Terminal::Start() {
  process_group_ = getpgrp();
  modes_.keyboard = setup_.keyboard;
  if (setup_.keyboard && keyboard_mode_.Take(STDIN_FILENO)) {
    Signals::SetFatalTermios(STDIN_FILENO, keyboard_mode_.snapshot());
  }
  Enter();
  TakeTypedAhead();
  if (setup_.screen) StartScreen();
  SetFatalReset();
}

void Terminal::TakeTypedAhead() {
  if (!keyboard_mode_.taken()) return;
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  std::string bytes(static_cast<std::size_t>(waiting), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
    const ssize_t n = read(STDIN_FILENO, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (TypedAheadLfIsEnter(keyboard_mode_.snapshot())) std::replace(bytes.begin(), bytes.end(), '\n', '\r');
  decoder_.Feed(bytes, clock_.Now());
}

void Terminal::StartScreen() {
  const TerminalSize size = QueryTerminalSize(STDOUT_FILENO);
  width_ = ScreenWidth(size.cols);
  CursorQueryResult answer;
  struct stat in_stat {};
  struct stat out_stat {};
  const bool same = setup_.keyboard && fstat(STDIN_FILENO, &in_stat) == 0 &&
                    fstat(STDOUT_FILENO, &out_stat) == 0 && in_stat.st_rdev == out_stat.st_rdev;
  QueryAsks asks;
  asks.style = setup_.ask_cursor_style;
  asks.colour = !setup_.linux_console;
  // The protocol is the keyboard's: asked only where it is this terminal.
  asks.keyboard_protocol = same;
  if (same) {
    answer = QueryCursor(STDOUT_FILENO, STDIN_FILENO, decoder_, asks, &keys_, &signals_, kQueryTimeout, clock_);
    query_open_ = !answer.fenced;
    // A slow terminal may still answer: until its fence comes (for a few
    // seconds at most), a position or style report is its late answer, not
    // a key.
    if (query_open_) {
      decoder_.ExpectCursorReport(true);
      style_awaited_ = asks.style && !answer.style;
      colour_awaited_ = asks.colour && !answer.colour;
      protocol_awaited_ = !answer.keyboard_protocol;
      decoder_.ExpectStyleReport(style_awaited_);
      decoder_.ExpectColourReport(colour_awaited_);
      late_replies_until_ = clock_.Now() + kLateReplyWindow;
    }
  } else {
    answer = QueryThroughDevTty(asks);
  }
  // The modes that the answer brings: set now, after the question, so that
  // the colour told is the one from before the run.
  modes_.keyboard_protocol = answer.keyboard_protocol;
  modes_.cursor_colour = asks.colour;
  modes_.start_colour = answer.colour;
  std::string modes;
  if (modes_.keyboard_protocol) modes += kKeyboardProtocolPush;
  if (modes_.cursor_colour) modes += kCursorColourGrey;
  Emit(STDOUT_FILENO, modes);
  const int terminal_row = answer.row.value_or(size.rows);
  const StartPlace place = PlaceAtStart(size, width_, terminal_row);
  start_row_ = place.cursor_row;
  start_col_ = std::clamp(answer.col.value_or(1), 1, width_);

  RenderSetup render;
  render.width = width_;
  render.utf8 = setup_.utf8;
  render.linux_console = setup_.linux_console;
  render.size = size;
  render.window = place.window;
  render.start_style = answer.style.value_or(-1);
  renderer_.emplace(render);
  last_frame_ = clock_.Now();
}

CursorQueryResult Terminal::QueryThroughDevTty(QueryAsks asks) const {
  // Standard input is not the terminal that shows the output: ask that one
  // through /dev/tty, raw just for the question. What is typed there is not
  // the program's input.
  CursorQueryResult answer;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return answer;
  // The controlling terminal may be another one than the output's (the
  // output sent to another window's terminal): it cannot tell where that
  // cursor is, and what is typed on it may be the program's input, which the
  // question must not take. It is asked nothing.
  struct stat tty_stat {};
  struct stat out_stat {};
  if (fstat(fd, &tty_stat) != 0 || fstat(STDOUT_FILENO, &out_stat) != 0 ||
      tty_stat.st_rdev != out_stat.st_rdev) {
    close(fd);
    return answer;
  }
  TtyMode mode;
  if (mode.Take(fd)) {
    mode.MakeRaw();
    KeyDecoder decoder(setup_.utf8);
    asks.keyboard_protocol = false;
    answer = QueryCursor(fd, fd, decoder, asks, nullptr, nullptr, kQueryTimeout, clock_);
    mode.Restore();
  }
  close(fd);
  return answer;
}

void Terminal::SetFatalReset() const {
  std::string reset;
  if (renderer_) reset += renderer_->BlindEndSequence();
  reset += modes_.End();
  Signals::SetFatalReset(KeyboardTerminalFd(), reset);
}

void Terminal::Enter() {
  entered_ = true;
  keyboard_mode_.MakeRaw();
  const std::string modes = modes_.Start();
  if (!modes.empty()) Emit(KeyboardTerminalFd(), modes);
}

void Terminal::Emit(int fd, std::string_view bytes) {
  if (fd == STDOUT_FILENO) {
    out_.Write(bytes);
    out_.Flush();
    return;
  }
  out_.Flush();
  WriteAll(fd, bytes);
}

void Terminal::Leave() {
  if (!entered_) return;
  entered_ = false;
  std::string bytes;
  if (renderer_) bytes += renderer_->EndSequence();
  bytes += modes_.End();
  Emit(KeyboardTerminalFd(), bytes);
  keyboard_mode_.Restore();
}

void Terminal::Present(const CellGrid& grid, const CursorView& cursor) {
  if (!renderer_) return;
  TakeBackAfterStop();
  if (awaiting_foreground_) return;
  if (signals_.Take(Request::Resize)) renderer_->Resize(QueryTerminalSize(STDOUT_FILENO), cursor.row);
  const std::string frame = renderer_->Frame(grid, cursor);
  Emit(STDOUT_FILENO, frame);
  last_frame_ = clock_.Now();
}

bool Terminal::FrameDue() { return clock_.Now() - last_frame_ >= kFrameInterval; }

void Terminal::Bell() {
  if (!renderer_) return;
  TakeBackAfterStop();
  if (awaiting_foreground_) return;
  Emit(STDOUT_FILENO, "\a");
}

void Terminal::Suspend() {
  if (restored_) return;
  DrainReplies(kLateReplyTimeout);
  Leave();
  signals_.StopSelf();
  // Continued, or never stopped (an orphaned process group ignores the stop).
  signals_.Take(Request::Continue);
  Continued();
  TakeBackAfterStop();
}

void Terminal::TakeBackAfterStop() {
  if (signals_.Take(Request::Continue)) Continued();
  if (!awaiting_foreground_) return;
  const pid_t foreground = tcgetpgrp(KeyboardTerminalFd());
  // A terminal that is not the controlling terminal (a program started by
  // setsid) has no foreground process group to wait for: it is taken at once.
  if (foreground == -1 && errno != ENOTTY) {
    // The terminal hung up while the program waited to get it back: there is
    // nothing left to take or to give back, and its keyboard has ended, so
    // that a key wait ends instead of waiting for ever.
    awaiting_foreground_ = false;
    hung_up_ = true;
    return;
  }
  if (foreground != -1 && foreground != process_group_) return;
  awaiting_foreground_ = false;
  if (keyboard_mode_.taken()) Signals::SetFatalTermios(STDIN_FILENO, keyboard_mode_.snapshot());
  SetFatalReset();
  Enter();
  if (renderer_) {
    renderer_->Invalidate();
    // The size may have changed while the process was stopped.
    signals_.Raise(Request::Resize);
  }
}

void Terminal::Continued() {
  if (restored_ || (!setup_.screen && !setup_.keyboard)) return;
  // Whatever stopped the process, the shell has set its own mode since: the
  // terminal is the shell's until the program is in the foreground again,
  // and nothing of the program's may touch it before (a write or a mode set
  // from the background would stop it again, SIGTTOU).
  awaiting_foreground_ = true;
  entered_ = false;
  Signals::SetFatalReset(-1, {});
  Signals::SetFatalTermios(-1, keyboard_mode_.snapshot());
}

bool Terminal::Away() {
  TakeBackAfterStop();
  return awaiting_foreground_;
}

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  DrainReplies(kLateReplyTimeout);
  Leave();
  signals_.Uninstall();
}

}  // namespace lapscope
