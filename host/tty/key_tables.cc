/*
 * Maps terminal key sequences and keyboard-protocol codes to PC key codes by table lookup, keeping
 * no state between calls. CsiKey and Ss3Key resolve the final byte, or the number before it, to a
 * Named key, collect the modifiers in Mods, and let Combine pick the PC code. CsiKey gets its
 * parameters already split by ParseParams, while Ss3Key calls that itself. ProtocolKey searches
 * its own tables in a fixed order and joins the other route only at Combine, for the keypad's
 * movement keys. A combination that no row or rule covers gives an empty result.
 */
#include "host/tty/key_tables.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/extended_codes.h"

namespace lapscope::keys {
namespace {

// The order carries meaning: Combine treats everything up to F12 as a function key and computes
// its code from the enumerator's value, so F1 to F12 must stay first, consecutive and starting at
// 0.
enum class Named {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Ins,
  Del,
  PgUp,
  PgDn,
};

struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

struct NumberedKey {
  Named key;
  bool shifted;  // rxvt and the Linux console number Shift+F3..F10 apart
};

// No PC code: the PC keyboard has no such combination.
constexpr std::uint8_t kNone = 0;

// Shared by CSI and SS3 sequences: ESC [ A and ESC O A both find Up here.
struct LetterRow {
  unsigned char final;
  Named key;
};

constexpr LetterRow kLetters[] = {
    {'A', Named::Up},  {'B', Named::Down}, {'C', Named::Right}, {'D', Named::Left}, {'H', Named::Home},
    {'F', Named::End}, {'P', Named::F1},   {'Q', Named::F2},    {'R', Named::F3},   {'S', Named::F4},
};

struct NumberRow {
  int number;
  NumberedKey key;
};

// Numbers are unique but keys are not: 1 and 7 both give Home, 4 and 8 both give End. A number
// without a row, such as 16, is no key.
constexpr NumberRow kNumbers[] = {
    {1, {Named::Home, false}},
    {2, {Named::Ins, false}},
    {3, {Named::Del, false}},
    {4, {Named::End, false}},
    {5, {Named::PgUp, false}},
    {6, {Named::PgDn, false}},
    {7, {Named::Home, false}},  // rxvt
    {8, {Named::End, false}},   // rxvt
    {11, {Named::F1, false}},   // rxvt
    {12, {Named::F2, false}},
    {13, {Named::F3, false}},
    {14, {Named::F4, false}},
    {15, {Named::F5, false}},
    {17, {Named::F6, false}},
    {18, {Named::F7, false}},
    {19, {Named::F8, false}},
    {20, {Named::F9, false}},
    {21, {Named::F10, false}},
    // Also Shift+F1/F2 on rxvt and the Linux console, which cannot be told
    // apart from F11/F12 there.
    {23, {Named::F11, false}},
    {24, {Named::F12, false}},
    {25, {Named::F3, true}},
    {26, {Named::F4, true}},
    {28, {Named::F5, true}},
    {29, {Named::F6, true}},
    {31, {Named::F7, true}},
    {32, {Named::F8, true}},
    {33, {Named::F9, true}},
    {34, {Named::F10, true}},
};

// The PC codes of the keys that are no function keys, alone and with Ctrl.
struct MoveRow {
  Named key;
  std::uint8_t plain;
  std::uint8_t ctrl;
};

constexpr MoveRow kMoves[] = {
    {Named::Up, ext::kUp, kNone},
    {Named::Down, ext::kDown, kNone},
    {Named::Left, ext::kLeft, ext::kCtrlLeft},
    {Named::Right, ext::kRight, ext::kCtrlRight},
    {Named::Home, ext::kHome, ext::kCtrlHome},
    {Named::End, ext::kEnd, ext::kCtrlEnd},
    {Named::Ins, ext::kIns, kNone},
    {Named::Del, ext::kDel, kNone},
    {Named::PgUp, ext::kPgUp, ext::kCtrlPgUp},
    {Named::PgDn, ext::kPgDn, ext::kCtrlPgDn},
};

PcKey Char(unsigned char c) { return PcKey{false, c}; }

// The xterm modifier parameter m, 1 + Shift + 2*Alt + 4*Ctrl + 8*Meta; Meta
// counts as Alt, as tmux takes it. Nothing outside 1 to 16.
std::optional<Mods> ModsFromParameter(int m) {
  if (m < 1 || m > 16) return std::nullopt;
  // For example m = 5 leaves bits = 4, Ctrl alone; m = 9 leaves 8, Meta, which sets alt.
  int bits = m - 1;
  Mods mods;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
  mods.ctrl = (bits & 4) != 0;
  return mods;
}

// The PC code of a named key with modifiers, when the PC keyboard has one.
std::optional<PcKey> Combine(Named key, Mods m) {
  // The count of modifiers held; two or more never yield a code, so the order of the choices below
  // does not matter.
  int held = int{m.shift} + int{m.alt} + int{m.ctrl};
  int n = static_cast<int>(key);
  if (key <= Named::F12) {
    if (held > 1) return std::nullopt;
    if (n < 10) {
      // Relies on the ten codes of each run being consecutive: Shift+F3 has n = 2 and becomes
      // kShiftF1 + 2.
      int base = m.shift ? ext::kShiftF1 : m.ctrl ? ext::kCtrlF1 : m.alt ? ext::kAltF1 : ext::kF1;
      return ExtendedKey(static_cast<std::uint8_t>(base + n));
    }
    // F11 and F12 have runs of their own, apart from F1 to F10, hence the 10 taken off: F12 has n
    // = 11 and lands on base + 1.
    int base = m.shift ? ext::kShiftF11 : m.ctrl ? ext::kCtrlF11 : m.alt ? ext::kAltF11 : ext::kF11;
    return ExtendedKey(static_cast<std::uint8_t>(base + n - 10));
  }
  // Movement keys have codes only alone or with Ctrl, so Shift+Left gives nothing rather than a
  // plain Left.
  if (held > 1 || (held == 1 && !m.ctrl)) return std::nullopt;
  for (const MoveRow& row : kMoves) {
    if (row.key != key) continue;
    const std::uint8_t code = held == 0 ? row.plain : row.ctrl;
    if (code == kNone) return std::nullopt;
    return ExtendedKey(code);
  }
  return std::nullopt;
}

std::optional<Named> FromLetter(unsigned char final) {
  for (const LetterRow& row : kLetters) {
    if (row.final == final) return row.key;
  }
  return std::nullopt;
}

std::optional<NumberedKey> FromNumber(int n) {
  for (const NumberRow& row : kNumbers) {
    if (row.number == n) return row.key;
  }
  return std::nullopt;
}

// ESC [ n ~ and the rxvt suffixes.
std::optional<PcKey> NumberedSequence(const Params& p, unsigned char final) {
  Mods mods;
  // Only the ~ form may carry a modifier parameter: ESC [ 5 ; 5 ~ is Ctrl+PgUp. The rxvt suffixes
  // state the modifier in the final byte, so a second parameter there is rejected.
  if (final == '~' && p.count == 2) {
    auto m = ModsFromParameter(p.Or1(1));
    if (!m) return std::nullopt;
    mods = *m;
  } else if (p.count != 1) {
    return std::nullopt;
  }
  if (final == '^' || final == '@') mods.ctrl = true;
  if (final == '$' || final == '@') mods.shift = true;
  // An empty number, as in ESC [ ; 5 ~, does not count as 1 the way an empty modifier does;
  // otherwise it would turn into Home.
  if (p.value[0] == kDefault) return std::nullopt;
  auto key = FromNumber(p.value[0]);
  if (!key) return std::nullopt;
  // The number already includes Shift: 25 becomes F3 with shift set. A Shift from the suffix or
  // parameter on top of it is refused, and 25 with ^ ends as Shift+Ctrl, which Combine turns down.
  if (key->shifted) {
    if (mods.shift) return std::nullopt;
    mods.shift = true;
  }
  return Combine(key->key, mods);
}

// A letter key: no parameters, or 1 and a modifier.
std::optional<PcKey> LetterSequence(const Params& p, unsigned char final) {
  auto key = FromLetter(final);
  if (!key || p.count > 2) return std::nullopt;
  // The first parameter is only a placeholder and must be 1 or empty, so ESC [ 1 ; 5 C and ESC [ ;
  // 5 C are both Ctrl+Right, while ESC [ 2 C is nothing.
  if (p.count >= 1 && p.Or1(0) != 1) return std::nullopt;
  Mods mods;
  if (p.count == 2) {
    auto m = ModsFromParameter(p.Or1(1));
    if (!m) return std::nullopt;
    mods = *m;
  }
  return Combine(*key, mods);
}

// SS3 keys without parameters that are no letter keys: rxvt's Ctrl+arrows,
// the keypad in application mode.
std::optional<PcKey> Ss3PlainKey(unsigned char final) {
  if (final == 'c') return ExtendedKey(ext::kCtrlRight);  // rxvt
  if (final == 'd') return ExtendedKey(ext::kCtrlLeft);   // rxvt
  if (final == 'M') return Char(13);
  if (final == 'X') return Char('=');
  // The range j to y spans 16 letters, one for each character of the string: j is '*', p is '0'
  // and y is '9'. Changing either bound without the string would index past its characters.
  if (final >= 'j' && final <= 'y') {
    return Char(static_cast<unsigned char>("*+,-./0123456789"[final - 'j']));
  }
  return std::nullopt;
}

// --- The keyboard protocol ---------------------------------------------------

// The protocol's numbers of the keys that have no Unicode value.
constexpr int kScrollLock = 57359;
constexpr int kNumLock = 57360;
constexpr int kPrintScreen = 57361;
constexpr int kPause = 57362;
constexpr int kKeypad0 = 57399;     // to 9, then . / * - + Enter = ,
constexpr int kKeypadLeft = 57417;  // to Delete, as kKeypadMoves
// The position is the code less kKeypad0. The 18 characters cover 57399 to 57416, ending just
// before kKeypadLeft.
constexpr std::string_view kKeypadCharacters = "0123456789./*-+\r=,";
constexpr Named kKeypadMoves[] = {Named::Left, Named::Right, Named::Up,  Named::Down, Named::PgUp,
                                  Named::PgDn, Named::Home,  Named::End, Named::Ins,  Named::Del};

// The PC's own keys, with Ctrl or alone.
struct OwnRow {
  int code;
  bool ctrl;
  OwnKey own;
};

// A row matches only its exact Ctrl state. ScrollLock alone and NumLock alone have no row and end
// as an empty result.
constexpr OwnRow kOwnKeys[] = {
    {kPause, true, OwnKey::Break},
    {kScrollLock, true, OwnKey::Break},
    {kPause, false, OwnKey::Pause},
    {kNumLock, true, OwnKey::Pause},
    {kPrintScreen, true, OwnKey::PrinterCopy},
};

// Ctrl with a character key: the control code the PC gives.
struct CtrlRow {
  int code;
  PcKey key;
};

// Letters need no rows, as CharacterWith computes their control codes.
constexpr CtrlRow kCtrlCharacters[] = {
    {'@', ExtendedKey(ext::kCtrl2)}, {'2', ExtendedKey(ext::kCtrl2)}, {' ', ExtendedKey(ext::kCtrl2)},
    {'[', PcKey{false, 27}},         {'\\', PcKey{false, 28}},        {']', PcKey{false, 29}},
    {'6', PcKey{false, 30}},         {'-', PcKey{false, 31}},
};

// Esc, Enter, Tab and Backspace: alone (or with Shift), and with Ctrl.
struct ControlRow {
  int code;
  std::uint8_t plain;
  // An empty shift or ctrl entry means that the combination gives no key, as for Ctrl+Esc and
  // Ctrl+Tab.
  std::optional<PcKey> shift;
  std::optional<PcKey> ctrl;
};

const ControlRow kControlKeys[] = {
    {27, 27, PcKey{false, 27}, std::nullopt},
    {13, 13, PcKey{false, 13}, PcKey{false, 10}},
    {9, 9, ExtendedKey(ext::kShiftTab), std::nullopt},
    {127, 8, PcKey{false, 8}, PcKey{false, 8}},
};

// Expects a code from 32 to 126, which ProtocolKey checks before the call. Shift is ignored when
// Alt or Ctrl is held, so Ctrl+Shift+C gives the same code 3 as Ctrl+C.
std::optional<PcKey> CharacterWith(int code, Mods mods) {
  if (mods.ctrl && mods.alt) return std::nullopt;
  if (mods.alt) return AltKey(static_cast<unsigned char>(code));
  if (mods.ctrl) {
    if (code >= 'a' && code <= 'z') return Char(static_cast<unsigned char>(code - 'a' + 1));
    for (const CtrlRow& row : kCtrlCharacters) {
      if (row.code == code) return row.key;
    }
    return std::nullopt;
  }
  if (!mods.shift) return Char(static_cast<unsigned char>(code));
  if (code >= 'a' && code <= 'z') return Char(static_cast<unsigned char>(code - 'a' + 'A'));
  // The code names the unshifted key, and what Shift makes of a digit or sign depends on the
  // keyboard layout, so only letters are converted.
  return std::nullopt;
}

}  // namespace

ProtocolKeyResult ProtocolKey(int code, int modifiers) {
  if (modifiers < 1 || modifiers > 256) return {};
  // With CapsLock on, Ctrl arrives as 1 + 4 + 64 = 69; bits is 68 and the mask leaves 4. Without
  // the mask, a lock key would have to be handled in every test below.
  const int bits = (modifiers - 1) & ~(64 | 128);  // the lock keys count for nothing
  // Super and Hyper: no PC key has them.
  if ((bits & (8 | 16)) != 0) return {};
  // Meta is bit 32 here and bit 8 is Super, unlike in ModsFromParameter, where 8 is Meta; the two
  // decodings cannot be shared.
  Mods mods;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & (2 | 32)) != 0;
  mods.ctrl = (bits & 4) != 0;
  const bool alone = !mods.shift && !mods.alt && !mods.ctrl;
  for (const OwnRow& row : kOwnKeys) {
    if (row.code != code || mods.alt || mods.shift || mods.ctrl != row.ctrl) continue;
    if (row.own == OwnKey::PrinterCopy) return {ExtendedKey(ext::kCtrlPrtSc), row.own};
    return {std::nullopt, row.own};
  }
  for (const ControlRow& row : kControlKeys) {
    // A row skipped for its modifiers leads to an empty result, because 27, 13, 9 and 127 all lie
    // outside the ranges tested further down.
    if (row.code != code || mods.alt || (mods.shift && mods.ctrl)) continue;
    if (alone) return {Char(row.plain)};
    return {mods.ctrl ? row.ctrl : row.shift};
  }
  if (code >= kKeypad0 && code < kKeypad0 + static_cast<int>(kKeypadCharacters.size())) {
    // Shift is let through and changes nothing: Shift with keypad 5 is still '5'.
    if (mods.alt || mods.ctrl) return {};
    return {Char(static_cast<unsigned char>(kKeypadCharacters[static_cast<std::size_t>(code - kKeypad0)]))};
  }
  if (code >= kKeypadLeft && code < kKeypadLeft + static_cast<int>(std::size(kKeypadMoves))) {
    return {Combine(kKeypadMoves[code - kKeypadLeft], mods)};
  }
  if (code >= 32 && code <= 126) return {CharacterWith(code, mods)};
  return {};
}

// An empty string gives count 0, not one empty parameter. Slots from count on hold 0 rather than
// kDefault, so callers must check count before reading them.
std::optional<Params> ParseParams(std::string_view s) {
  Params p;
  if (s.empty()) return p;
  int value = kDefault;
  // Runs one step past the end so that the last parameter is stored like those before a semicolon:
  // "1;5" gives 1 and 5, and "5;" gives 5 and kDefault.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ';') {
      if (p.count == p.value.size()) return std::nullopt;
      p.value[p.count++] = value;
      value = kDefault;
    } else if (s[i] >= '0' && s[i] <= '9') {
      // The first digit leaves the empty state, which keeps a typed 0 distinct from a missing
      // value.
      if (value == kDefault) value = 0;
      // Digits stop counting once the value has six places, so it never exceeds 999999 and cannot
      // overflow an int however long the number is.
      if (value < 100000) value = value * 10 + (s[i] - '0');
    } else {
      return std::nullopt;
    }
  }
  return p;
}

std::optional<PcKey> AltKey(unsigned char c) {
  const std::optional<std::uint8_t> code = AltCodeOf(static_cast<char>(c));
  if (!code) return std::nullopt;
  return ExtendedKey(*code);
}

// Accepts only the plain function keys and shifts the code between runs, F3 to kAltF1 + 2. A key
// that already carries a modifier has a code outside both ranges and gives nothing.
std::optional<PcKey> AltOf(PcKey key) {
  if (!key.extended) return std::nullopt;
  int code = key.code;
  if (code >= ext::kF1 && code <= ext::kF10)
    return ExtendedKey(static_cast<std::uint8_t>(code - ext::kF1 + ext::kAltF1));
  if (code == ext::kF11 || code == ext::kF12)
    return ExtendedKey(static_cast<std::uint8_t>(code - ext::kF11 + ext::kAltF11));
  return std::nullopt;
}

// The final byte alone picks the form, and Shift+Tab is accepted only without parameters.
std::optional<PcKey> CsiKey(const Params& p, unsigned char final) {
  if (final == 'Z') return p.count == 0 ? std::optional<PcKey>(ExtendedKey(ext::kShiftTab)) : std::nullopt;
  if (final == '~' || final == '^' || final == '$' || final == '@') return NumberedSequence(p, final);
  return LetterSequence(p, final);
}

std::optional<PcKey> Ss3Key(std::string_view params, unsigned char final) {
  // The plain keys are tried only without parameters. Letters they do not know, such as P, go on
  // to the letter table, where count 0 leaves m at 1, no modifier.
  if (params.empty()) {
    if (auto key = Ss3PlainKey(final)) return key;
  }
  auto p = ParseParams(params);
  if (!p || p->count > 2) return std::nullopt;
  auto key = FromLetter(final);
  if (!key) return std::nullopt;
  // Konsole sends the modifier alone (ESC O 2 P), tmux as 1;m.
  int m = 1;
  // A single parameter is the modifier here, whereas LetterSequence demands that it be 1: ESC O 2
  // P is Shift+F1, but ESC [ 2 P is no key.
  if (p->count == 1) m = p->Or1(0);
  if (p->count == 2) {
    if (p->Or1(0) != 1) return std::nullopt;
    m = p->Or1(1);
  }
  auto mods = ModsFromParameter(m);
  if (!mods) return std::nullopt;
  return Combine(*key, *mods);
}

}  // namespace lapscope::keys
