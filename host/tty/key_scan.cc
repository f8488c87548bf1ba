#include "host/tty/key_scan.h"

#include "host/cp437.h"
#include "host/extended_codes.h"
#include "host/tty/key_tables.h"

namespace lapscope::key_scan {
namespace {

// --- Keys -------------------------------------------------------------------

using keys::Params;
using keys::ParseParams;

std::optional<InputEvent> KeyEvent(std::optional<PcKey> key) {
  if (!key) return std::nullopt;
  InputEvent e;
  e.key = *key;
  return e;
}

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

}  // namespace

std::optional<InputEvent> AltKey(unsigned char c) { return KeyEvent(keys::AltKey(c)); }

Unit Scan(std::string_view b, bool utf8, Awaited awaited) {
  unsigned char c = At(b, 0);
  if (c == 0x1B) return ScanEsc(b, utf8, awaited);
  if (c == 0x7F) return Done(1, Char(8));           // the host's Backspace
  if (c == 0x00) return Done(1, Ext(ext::kCtrl2));  // Ctrl+Space, Ctrl+@
  if (utf8 && c >= 0x80) return ScanUtf8(b);
  return Done(1, Char(c));
}

}  // namespace lapscope::key_scan
