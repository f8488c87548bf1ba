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

#include "host/cp437.h"
#include "host/extended_codes.h"
#include "host/tty/key_tables.h"

namespace lapscope {
namespace {

// The longest sequence held before it is given up. xterm's device-attributes
// reply lists a dozen features and runs to about 40 bytes.
constexpr std::size_t kMaxSequence = 64;

constexpr char kEsc = '\x1b';

enum class Status {
  Complete,    // `length` bytes make one unit (an event or nothing)
  Incomplete,  // the bytes so far may still become a unit
  Overlong,    // a sequence ran past kMaxSequence: swallow the rest of it
};

struct Unit {
  Status status = Status::Complete;
  std::size_t length = 0;
  std::optional<InputEvent> event;  // nothing: the unit is dropped
  bool esc_first = false;           // an Esc key comes before the event
  bool control_string = false;      // Overlong: swallow up to an ST
};

unsigned char At(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

InputEvent Char(unsigned char c) {
  InputEvent e;
  e.key = PcKey{false, c};
  return e;
}

InputEvent Ext(int code) {
  InputEvent e;
  e.key = PcKey{true, static_cast<std::uint8_t>(code)};
  return e;
}

InputEvent OfKind(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

Unit Done(std::size_t length, std::optional<InputEvent> event = std::nullopt) {
  Unit u;
  u.length = length;
  u.event = event;
  return u;
}

Unit Pending() {
  Unit u;
  u.status = Status::Incomplete;
  return u;
}

Unit TooLong(std::size_t length, bool control_string = false) {
  Unit u;
  u.status = Status::Overlong;
  u.length = length;
  u.control_string = control_string;
  return u;
}

// --- Keys -------------------------------------------------------------------

using keys::Params;
using keys::ParseParams;

std::optional<InputEvent> KeyEvent(std::optional<PcKey> key) {
  if (!key) return std::nullopt;
  InputEvent e;
  e.key = *key;
  return e;
}

std::optional<InputEvent> AltKey(unsigned char c) { return KeyEvent(keys::AltKey(c)); }

// Alt in front of a whole sequence. Replies are never keys: the ESC before
// one is an Esc key typed just before the terminal answered.
std::optional<InputEvent> WithAlt(const std::optional<InputEvent>& e, bool* esc_first) {
  if (!e) return std::nullopt;
  if (e->kind == InputEvent::Kind::CursorReport || e->kind == InputEvent::Kind::DeviceAttributes ||
      e->kind == InputEvent::Kind::CursorStyle || e->kind == InputEvent::Kind::CursorColour ||
      e->kind == InputEvent::Kind::KeyboardFlags) {
    *esc_first = true;
    return e;
  }
  if (e->kind != InputEvent::Kind::Key) return std::nullopt;
  return KeyEvent(keys::AltOf(e->key));
}

// --- Parameters -------------------------------------------------------------

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// --- Sequences --------------------------------------------------------------

// The keyboard protocol's ESC [ code ; modifiers u. Each field may carry
// sub-parameters after ':' (alternate keys, the event type, the text): the
// first of each counts, and a key's release is no key press.
std::optional<InputEvent> ProtocolSequence(std::string_view params) {
  int fields[2] = {keys::kDefault, keys::kDefault};
  int event_type = 1;
  std::size_t field = 0;
  std::size_t sub = 0;
  int value = keys::kDefault;
  auto end_value = [&] {
    if (field < 2 && sub == 0) fields[field] = value;
    if (field == 1 && sub == 1 && value != keys::kDefault) event_type = value;
    value = keys::kDefault;
  };
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (value == keys::kDefault) value = 0;
      if (value < 1'000'000) value = value * 10 + (c - '0');
    } else if (c == ':') {
      end_value();
      ++sub;
    } else if (c == ';') {
      end_value();
      ++field;
      sub = 0;
    } else {
      return std::nullopt;
    }
  }
  end_value();
  if (fields[0] == keys::kDefault || event_type == 3) return std::nullopt;
  const keys::ProtocolKeyResult result =
      keys::ProtocolKey(fields[0], fields[1] == keys::kDefault ? 1 : fields[1]);
  switch (result.own) {
    case keys::OwnKey::Break: return OfKind(InputEvent::Kind::Break);
    case keys::OwnKey::Pause: return OfKind(InputEvent::Kind::Pause);
    case keys::OwnKey::PrinterCopy: {
      InputEvent e = OfKind(InputEvent::Kind::PrinterCopy);
      e.key = *result.key;
      return e;
    }
    case keys::OwnKey::None: break;
  }
  return KeyEvent(result.key);
}

std::optional<InputEvent> InterpretCsi(std::string_view params, std::string_view intermediates,
                                       unsigned char final, bool cursor_report_pending) {
  if (final == 'c' && !params.empty() && params[0] == '?' && intermediates.empty()) {
    return OfKind(InputEvent::Kind::DeviceAttributes);
  }
  if (final == 'u' && intermediates.empty()) {
    if (!params.empty() && params[0] == '?') return OfKind(InputEvent::Kind::KeyboardFlags);
    return ProtocolSequence(params);
  }
  if (!intermediates.empty()) return std::nullopt;
  auto p = ParseParams(params);
  if (!p) return std::nullopt;
  if (final == 'R' && cursor_report_pending && p->count == 2 && p->value[0] >= 1 && p->value[1] >= 1) {
    InputEvent e = OfKind(InputEvent::Kind::CursorReport);
    e.row = p->value[0];
    e.col = p->value[1];
    return e;
  }
  if (final == 'P' && p->count == 0) return OfKind(InputEvent::Kind::Pause);
  return KeyEvent(keys::CsiKey(*p, final));
}

// b starts with ESC [.
Unit ScanCsi(std::string_view b, bool cursor_report_pending) {
  constexpr std::size_t kStart = 2;
  if (b.size() == kStart) return Pending();
  // The Linux console's F1-F5, ESC [ [ A..E: '[' is a final byte by the
  // grammar, and one more byte belongs to the key.
  if (b[kStart] == '[') {
    if (b.size() == kStart + 1) return Pending();
    unsigned char c = At(b, kStart + 1);
    if (!IsFinal(c)) return Done(kStart + 1);
    if (c >= 'A' && c <= 'E') return Done(kStart + 2, Ext(ext::kF1 + (c - 'A')));
    return Done(kStart + 2);
  }
  std::size_t i = kStart;
  while (IsParameter(At(b, i)) || IsIntermediate(At(b, i))) {
    // rxvt's Shift suffix: '$' is an intermediate byte by the grammar, but
    // after a plain number it ends the key.
    if (b[i] == '$' && AllDigits(b.substr(kStart, i - kStart))) {
      return Done(i + 1, InterpretCsi(b.substr(kStart, i - kStart), {}, '$', false));
    }
    ++i;
    if (i >= kMaxSequence) return TooLong(i);
    if (i == b.size()) return Pending();
  }
  unsigned char final = At(b, i);
  // Anything but a final byte breaks the sequence off: what came so far is
  // dropped and the byte starts the next key.
  if (!IsFinal(final)) return Done(i);
  std::size_t params_end = kStart;
  while (params_end < i && IsParameter(At(b, params_end))) ++params_end;
  std::string_view params = b.substr(kStart, params_end - kStart);
  std::string_view intermediates = b.substr(params_end, i - params_end);
  for (char c : intermediates) {
    if (!IsIntermediate(static_cast<unsigned char>(c))) return Done(i + 1);
  }
  return Done(i + 1, InterpretCsi(params, intermediates, final, cursor_report_pending));
}

// b starts with ESC O.
Unit ScanSs3(std::string_view b) {
  constexpr std::size_t kStart = 2;
  std::size_t i = kStart;
  for (;;) {
    if (i == b.size()) return Pending();
    unsigned char c = At(b, i);
    if (IsFinal(c)) return Done(i + 1, KeyEvent(keys::Ss3Key(b.substr(kStart, i - kStart), c)));
    if (!IsParameter(c)) {
      // ESC O with nothing of a sequence after it was Alt+Shift+O.
      return i == kStart ? Done(kStart, AltKey('O')) : Done(i);
    }
    ++i;
    if (i >= kMaxSequence) return TooLong(i);
  }
}

// The text of a device control string, between ESC P and ST. The one
// awaited is the answer to DECRQSS of the cursor style: "1$r", the DECSCUSR
// value and " q". VT500-series terminals put 0 where xterm puts 1; the text
// after "$r" says as much either way.
std::optional<InputEvent> InterpretDcs(std::string_view text) {
  if (text.size() != 6 || (text[0] != '0' && text[0] != '1') || text.substr(1, 2) != "$r" ||
      text.substr(4) != " q" || text[3] < '0' || text[3] > '6') {
    return std::nullopt;
  }
  InputEvent e = OfKind(InputEvent::Kind::CursorStyle);
  e.style = text[3] - '0';
  return e;
}

// b starts with ESC P: a control string, whatever its bytes, up to ST.
Unit ScanDcs(std::string_view b) {
  constexpr std::size_t kStart = 2;
  for (std::size_t i = kStart;; ++i) {
    if (i >= kMaxSequence) return TooLong(i, true);
    if (i == b.size()) return Pending();
    if (b[i] != kEsc) continue;
    if (i + 1 == b.size()) return Pending();
    if (b[i + 1] == '\\') return Done(i + 2, InterpretDcs(b.substr(kStart, i - kStart)));
    // Broken off: the ESC starts the next key.
    return Done(i);
  }
}

// The text of an operating system command, between ESC ] and its end. The
// one awaited is the answer to OSC 12 ; ?: "12;" and the colour, which goes
// back to the terminal at the end, so only the characters of a colour's name
// or value are taken.
std::optional<InputEvent> InterpretOsc(std::string_view text) {
  constexpr std::string_view kPrefix = "12;";
  if (text.substr(0, kPrefix.size()) != kPrefix || text.size() == kPrefix.size()) return std::nullopt;
  const std::string_view colour = text.substr(kPrefix.size());
  for (char c : colour) {
    const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!word && c != ':' && c != '/' && c != '#' && c != '.') return std::nullopt;
  }
  InputEvent e = OfKind(InputEvent::Kind::CursorColour);
  e.colour = std::string(colour);
  return e;
}

// b starts with ESC ]: a control string up to ST or BEL.
Unit ScanOsc(std::string_view b) {
  constexpr std::size_t kStart = 2;
  for (std::size_t i = kStart;; ++i) {
    if (i >= kMaxSequence) return TooLong(i, true);
    if (i == b.size()) return Pending();
    if (b[i] == '\a') return Done(i + 1, InterpretOsc(b.substr(kStart, i - kStart)));
    if (b[i] != kEsc) continue;
    if (i + 1 == b.size()) return Pending();
    if (b[i + 1] == '\\') return Done(i + 2, InterpretOsc(b.substr(kStart, i - kStart)));
    return Done(i);
  }
}

// One UTF-8 character as its code page 437 byte. An invalid byte is dropped
// alone; a character broken off by a byte that cannot continue it is dropped
// up to that byte, which starts the next key.
Unit ScanUtf8(std::string_view b) {
  unsigned char lead = At(b, 0);
  if (lead < 0xC2 || lead > 0xF4) return Done(1);
  std::size_t more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  // The second byte's range excludes overlong forms, surrogates and code
  // points past U+10FFFF.
  unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t cp = lead & (more == 1 ? 0x1Fu : more == 2 ? 0x0Fu : 0x07u);
  for (std::size_t k = 1; k <= more; ++k) {
    if (k == b.size()) return Pending();
    unsigned char c = At(b, k);
    if (k > 1) {
      lo = 0x80;
      hi = 0xBF;
    }
    if (c < lo || c > hi) return Done(k);
    cp = (cp << 6) | (c & 0x3Fu);
  }
  auto byte = UnicodeToCp437(cp);
  // A glyph whose byte the editor or PrintChar acts on (the section sign
  // is 21, Esc to the editor; the note is 13, Enter) is dropped.
  if (!byte || !IsLineCharacter(*byte)) return Done(more + 1);
  return Done(more + 1, Char(*byte));
}

// What the terminal was asked, so that its answer is no key.
struct Awaited {
  bool cursor_report = false;
  bool style_report = false;
  bool colour_report = false;
};

// b starts with ESC.
Unit ScanEsc(std::string_view b, bool utf8, Awaited awaited) {
  if (b.size() == 1) return Pending();
  unsigned char c = At(b, 1);
  if (c == '[') return ScanCsi(b, awaited.cursor_report);
  if (c == 'O') return ScanSs3(b);
  if (c == 'P' && awaited.style_report) return ScanDcs(b);
  if (c == ']' && awaited.colour_report) return ScanOsc(b);
  if (c == kEsc) {
    if (b.size() == 2) return Pending();
    const bool dcs = b[2] == 'P' && awaited.style_report;
    const bool osc = b[2] == ']' && awaited.colour_report;
    if (b[2] != '[' && b[2] != 'O' && !dcs && !osc) return Done(2);  // Alt+Esc
    Unit inner = ScanEsc(b.substr(1), utf8, awaited);
    if (inner.status == Status::Incomplete) return inner;
    inner.length += 1;
    if (inner.status == Status::Complete) inner.event = WithAlt(inner.event, &inner.esc_first);
    return inner;
  }
  if (c >= 0x20 && c <= 0x7E) return Done(2, AltKey(c));
  // The Linux console's Shift+Tab (its keymap from kbd 1.14 on).
  if (c == '\t') return Done(2, Ext(ext::kShiftTab));
  if (utf8 && c >= 0x80) {
    Unit ch = ScanUtf8(b.substr(1));
    if (ch.status == Status::Incomplete) return ch;
    return Done(1 + ch.length);
  }
  return Done(2);  // Alt with Enter, Backspace, a control key or an 8-bit byte
}

Unit Scan(std::string_view b, bool utf8, Awaited awaited) {
  unsigned char c = At(b, 0);
  if (c == 0x1B) return ScanEsc(b, utf8, awaited);
  if (c == 0x7F) return Done(1, Char(8));           // the host's Backspace
  if (c == 0x00) return Done(1, Ext(ext::kCtrl2));  // Ctrl+Space, Ctrl+@
  if (utf8 && c >= 0x80) return ScanUtf8(b);
  return Done(1, Char(c));
}

}  // namespace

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
    Unit unit = Scan(std::string_view(held_).substr(pos), utf8_,
                     Awaited{cursor_report_pending_, style_report_pending_, colour_report_pending_});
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
    ready_.push_back(*AltKey(static_cast<unsigned char>(held_[1])));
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
