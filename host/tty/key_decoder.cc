#include "host/tty/key_decoder.h"

// Input sequences understood, by the terminals that send them (m is the
// xterm modifier parameter, 1 + Shift + 2*Alt + 4*Ctrl + 8*Meta; Meta counts
// as Alt, as tmux takes it):
//
//   F1-F4        ESC O P..S, ESC [ 1;m P..S, ESC O m P..S (Konsole),
//                ESC O 1;m P..S (tmux), ESC [ 11~..14~ (rxvt),
//                ESC [ [ A..D (Linux console)
//   F5-F12       ESC [ 15~ 17~..21~ 23~ 24~ and ESC [ n;m ~; ESC [ [ E (Linux)
//   rxvt suffix  ESC [ n ^ Ctrl, ESC [ n $ Shift, ESC [ n @ Ctrl+Shift
//   Shift+F3-F10 ESC [ 25~ 26~ 28~ 29~ 31~..34~ (rxvt, Linux console). Their
//                Shift+F1/F2 are ESC [ 23~ 24~, which read as F11/F12.
//   Arrows       ESC [ A..D, ESC O A..D, ESC [ 1;m A..D; ESC O c/d rxvt
//                Ctrl+Right/Left
//   Home/End     ESC [ H/F, ESC O H/F, ESC [ 1~/4~, ESC [ 7~/8~ (rxvt)
//   Ins Del PgUp PgDn  ESC [ 2~ 3~ 5~ 6~, with ;m or an rxvt suffix
//   Shift+Tab    ESC [ Z; the Linux console ESC TAB
//   Keypad in application mode  ESC O M (Enter), ESC O j..y, ESC O X
//   Alt          ESC before a key or before a whole sequence (ESC ESC [ A)
//   Pause        ESC [ P (Linux console)
//   Keyboard protocol  ESC [ code ; m u (kitty, foot, WezTerm, Alacritty:
//                m is 1 + Shift + 2*Alt + 4*Ctrl + 8*Super + 32*Meta, the
//                lock keys' 64 and 128 ignored; ":" sub-parameters allowed,
//                a release (event type 3) dropped): Esc, Ctrl and Alt with
//                a character, the keypad, and the PC's own keys: Ctrl+Pause
//                and Ctrl+ScrollLock (Break), Pause and Ctrl+NumLock (the
//                pause), Ctrl+PrtSc (the printer copy and its key 114)
//   Replies      ESC [ ? ... c (device attributes), ESC [ r;c R (cursor
//                position, only while one is expected), ESC P 1 $ r N SP q
//                ESC \ (the cursor style, only while one is expected: else
//                ESC P is Alt+P), ESC ] 12 ; colour ST or BEL (the cursor
//                colour, only while one is expected), ESC [ ? flags u (the
//                keyboard protocol's flags)
//
// A combination that the PC keyboard has no code for is taken out whole and
// dropped. 8-bit C1 controls (0x9B for CSI) are not sequences: without UTF-8
// they are characters, with UTF-8 they are invalid bytes.

#include <cstddef>

#include "host/tty/key_scan.h"

namespace lapscope {

using key_scan::At;
using key_scan::Char;
using key_scan::IsFinal;
using key_scan::IsIntermediate;
using key_scan::IsParameter;
using key_scan::kEsc;
using key_scan::Status;

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  Expire(now);
  if (bytes.empty()) return;
  const std::size_t old_size = held_.size();
  const Millis old_since = held_since_;
  // Bytes held from an earlier call keep the time they arrived.
  auto since = [&](std::size_t pos) { return pos < old_size ? old_since : now; };
  held_.append(bytes);
  std::size_t pos = 0;
  while (pos < held_.size()) {
    // A sequence being swallowed lasts while its bytes keep coming: the
    // timeout runs from the latest, so that a long one that arrives over
    // several reads is never cut off and its tail taken as typed keys.
    if (discarding_) held_since_ = since(pos);
    if (discarding_ && discarding_string_) {
      if (held_[pos] == '\a') {  // the end of an operating system command
        discarding_ = discarding_string_ = false;
        ++pos;
        continue;
      }
      if (held_[pos] != kEsc) {
        ++pos;
        continue;
      }
      if (pos + 1 == held_.size()) break;  // the ESC of an ST, perhaps
      discarding_ = discarding_string_ = false;
      if (held_[pos + 1] == '\\') pos += 2;
      continue;
    }
    if (discarding_) {
      unsigned char c = At(held_, pos);
      if (IsParameter(c) || IsIntermediate(c)) {
        ++pos;
        continue;
      }
      discarding_ = false;
      if (IsFinal(c)) ++pos;
      continue;
    }
    key_scan::Unit unit = key_scan::Scan(
        std::string_view(held_).substr(pos), utf8_,
        key_scan::Awaited{cursor_report_pending_, style_report_pending_, colour_report_pending_});
    if (unit.status == Status::Incomplete) break;
    if (unit.status == Status::Overlong) {
      discarding_ = true;
      discarding_string_ = unit.control_string;
      held_since_ = since(pos);
    }
    if (unit.esc_first) ready_.push_back(Char(0x1B));
    if (unit.event) ready_.push_back(*unit.event);
    pos += unit.length;
  }
  if (pos < held_.size()) held_since_ = since(pos);
  held_.erase(0, pos);
}

void KeyDecoder::Expire(Millis now) {
  if (held_.empty() && !discarding_) return;
  if (now - held_since_ < kEscapeTimeout) return;
  if (discarding_) {
    // Only the swallowed sequence ends here.
  } else if (held_ == "\x1b") {
    ready_.push_back(Char(0x1B));
  } else if (held_ == "\x1bO" || held_ == "\x1bP") {
    ready_.push_back(*key_scan::AltKey(static_cast<unsigned char>(held_[1])));
  }
  held_.clear();
  discarding_ = discarding_string_ = false;
}

std::optional<InputEvent> KeyDecoder::Next(Millis now) {
  Expire(now);
  if (ready_.empty()) return std::nullopt;
  InputEvent e = ready_.front();
  ready_.pop_front();
  return e;
}

std::optional<Millis> KeyDecoder::Deadline() const {
  if (held_.empty() && !discarding_) return std::nullopt;
  return held_since_ + kEscapeTimeout;
}

void KeyDecoder::Clear() {
  held_.clear();
  discarding_ = discarding_string_ = false;
  ready_.clear();
}

}  // namespace lapscope
