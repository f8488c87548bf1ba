// The terminal as the keyboard: what it sends read and decoded, the keys
// held for the program, Pause, Break and the printer copy raised as
// requests, and the replies to the start query that come late.

#include <algorithm>
#include <cerrno>

#include <termios.h>
#include <unistd.h>

#include "host/tty/terminal.h"
#include "host/tty/terminal_input.h"

namespace lapscope {
namespace {

// How often a program continued in the background looks whether it is in the
// foreground again: a shell's fg of a running job sends no signal.
constexpr Millis kForegroundInterval = 100;

}  // namespace

bool Terminal::KeyboardInReach() const {
  // A read in the background would stop the process (SIGTTIN).
  return setup_.keyboard && !hung_up_ && !awaiting_foreground_;
}

void Terminal::ReadInput() {
  if (KeyboardInReach() && !ReadWaiting(STDIN_FILENO, decoder_, clock_)) hung_up_ = true;
}

void Terminal::Pump() {
  TakeBackAfterStop();
  if (keys_.size() < kHeldKeysBound) ReadInput();
  const Millis now = clock_.Now();
  while (auto event = decoder_.Next(now)) {
    if (event->kind == InputEvent::Kind::Key) {
      keys_.push_back(event->key);
    } else if (event->kind == InputEvent::Kind::Pause) {
      signals_.Raise(Request::Pause);
    } else if (event->kind == InputEvent::Kind::Break) {
      // Taken out of the key flow: the Break check acts on it.
      signals_.Raise(Request::Break);
    } else if (event->kind == InputEvent::Kind::PrinterCopy) {
      keys_.push_back(event->key);
      signals_.Raise(Request::PrinterCopy);
    } else if (query_open_) {
      TakeLateReply(*event);
    }
    // A late position report is dropped.
  }
  if (query_open_ && now >= late_replies_until_) {
    decoder_.ExpectCursorReport(false);
    decoder_.ExpectStyleReport(false);
    decoder_.ExpectColourReport(false);
  }
}

void Terminal::ExpectReplies(bool cursor_report) {
  decoder_.ExpectCursorReport(cursor_report);
  decoder_.ExpectStyleReport(style_awaited_);
  decoder_.ExpectColourReport(colour_awaited_ || foreground_awaited_);
}

void Terminal::TakeLateReply(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::CursorStyle && style_awaited_ && renderer_) {
    // Every restore from now on gives it back, the fatal signal's too.
    renderer_->SetStartStyle(event.style);
    style_awaited_ = false;
    decoder_.ExpectStyleReport(false);
    SetFatalReset();
  }
  if (event.kind == InputEvent::Kind::CursorColour && colour_awaited_) {
    modes_.start_colour = event.colour;
    colour_awaited_ = false;
    ExpectReplies(true);
    SetFatalReset();
  }
  if (event.kind == InputEvent::Kind::ForegroundColour && foreground_awaited_) {
    // Told late, set late: the colour to give back is known now.
    modes_.start_foreground = event.colour;
    foreground_awaited_ = false;
    ExpectReplies(true);
    if (entered_) Emit(KeyboardTerminalFd(), kForegroundGrey);
    SetFatalReset();
  }
  if (event.kind == InputEvent::Kind::ModeReport && alt_mode_awaited_ && event.mode == kAltMode) {
    modes_.start_alt_mode = AltModeSet(event.mode_value);
    alt_mode_awaited_ = false;
    SetFatalReset();
  }
  if (event.kind == InputEvent::Kind::KeyboardFlags && protocol_awaited_) {
    modes_.keyboard_protocol = true;
    protocol_awaited_ = false;
    if (entered_) Emit(KeyboardTerminalFd(), modes_.Push());
    SetFatalReset();
  }
  if (event.kind != InputEvent::Kind::DeviceAttributes) return;
  CloseQuery();
}

void Terminal::CloseQuery() {
  query_open_ = style_awaited_ = colour_awaited_ = protocol_awaited_ = false;
  alt_mode_awaited_ = foreground_awaited_ = false;
  ExpectReplies(false);
}

std::optional<PcKey> Terminal::TakeKey() {
  Pump();
  if (keys_.empty()) return std::nullopt;
  const PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void Terminal::Wait() {
  Pump();
  if (!keys_.empty()) return;
  const Millis now = clock_.Now();
  std::optional<Millis> deadline = decoder_.Deadline();
  // In the background, a look at the foreground now and then.
  if (awaiting_foreground_)
    deadline = std::min(deadline.value_or(now + kForegroundInterval), now + kForegroundInterval);
  clock_.WaitForInput((setup_.keyboard && !hung_up_ && !awaiting_foreground_) ? STDIN_FILENO : -1, deadline);
}

void Terminal::SleepReading(Millis deadline) {
  TakeBackAfterStop();
  if (!KeyboardInReach() || keys_.size() >= kHeldKeysBound) {
    clock_.SleepUntil(deadline);
    return;
  }
  if (clock_.WaitForInput(STDIN_FILENO, deadline)) Pump();
}

void Terminal::Discard() {
  TakeBackAfterStop();
  decoder_.Clear();
  keys_.clear();
  // What the terminal still holds was typed so far too; a read of it all
  // would never end under a flood. Only from the foreground (or a terminal
  // that is not the controlling one, which has none): elsewhere the flush
  // would stop the process (SIGTTOU).
  if (!KeyboardInReach()) return;
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground == process_group_ || (foreground == -1 && errno == ENOTTY)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void Terminal::DrainReplies(Millis timeout) {
  if (!query_open_) return;
  // However long ago the question was, what comes now is its answer.
  ExpectReplies(true);
  const Millis deadline = clock_.Now() + timeout;
  for (;;) {
    ReadInput();
    const Millis now = clock_.Now();
    while (auto event = decoder_.Next(now)) {
      if (query_open_) TakeLateReply(*event);
    }
    if (!query_open_ || now >= deadline || hung_up_) break;
    clock_.WaitForInput(STDIN_FILENO, deadline);
  }
  CloseQuery();
}

}  // namespace lapscope
