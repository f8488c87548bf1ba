#include "host/win/console_keys.h"

#include "host/cp437.h"
#include "host/extended_codes.h"
#include "host/win/console_key_codes.h"

namespace lapscope {
namespace {

// The extended codes of a key without a character: plain, with Shift, with
// Ctrl, with Alt; 0 where the extended-code table has no such key.
struct KeyRow {
  std::uint16_t vk;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr KeyRow kKeyRows[] = {
    {win_key::kHome, ext::kHome, ext::kHome, ext::kCtrlHome, 0},
    {win_key::kUp, ext::kUp, ext::kUp, 0, 0},
    {win_key::kPrior, ext::kPgUp, ext::kPgUp, ext::kCtrlPgUp, 0},
    {win_key::kLeft, ext::kLeft, ext::kLeft, ext::kCtrlLeft, 0},
    {win_key::kRight, ext::kRight, ext::kRight, ext::kCtrlRight, 0},
    {win_key::kEnd, ext::kEnd, ext::kEnd, ext::kCtrlEnd, 0},
    {win_key::kDown, ext::kDown, ext::kDown, 0, 0},
    {win_key::kNext, ext::kPgDn, ext::kPgDn, ext::kCtrlPgDn, 0},
    {win_key::kInsert, ext::kIns, ext::kIns, 0, 0},
    {win_key::kDelete, ext::kDel, ext::kDel, 0, 0},
    {win_key::kF11, ext::kF11, ext::kShiftF11, ext::kCtrlF11, ext::kAltF11},
    {win_key::kF12, ext::kF12, ext::kShiftF12, ext::kCtrlF12, ext::kAltF12},
};

// The Alt code of a key by its virtual-key code: letters and digits are
// their characters' codes.
std::optional<std::uint8_t> AltCode(std::uint16_t vk) {
  if (vk == win_key::kOemMinus) return ext::kAltMinus;
  if (vk == win_key::kOemPlus) return ext::kAltEquals;
  const bool letter_or_digit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  if (!letter_or_digit) return std::nullopt;
  return AltCodeOf(static_cast<char>(vk));
}

ConsoleKeyResult Extended(std::uint8_t code) {
  if (code == 0) return {};
  return {ExtendedKey(code), std::nullopt};
}

}  // namespace

ConsoleKeyResult MapConsoleKey(const ConsoleKeyEvent& event) {
  const bool shift = (event.control & win_key::kShift) != 0;
  const bool ctrl = (event.control & (win_key::kLeftCtrl | win_key::kRightCtrl)) != 0;
  const bool alt = (event.control & (win_key::kLeftAlt | win_key::kRightAlt)) != 0;
  const std::uint16_t vk = event.virtual_key;

  // The PC's own keys, which no character stands for.
  if (vk == win_key::kCancel || (vk == win_key::kPause && ctrl)) return {std::nullopt, Request::Break};
  if (vk == win_key::kPause || (vk == win_key::kNumLock && ctrl)) return {std::nullopt, Request::Pause};
  if (vk == win_key::kSnapshot && ctrl) return {ExtendedKey(ext::kCtrlPrtSc), Request::PrinterCopy};

  // Alt alone with a letter or a digit: its extended code (AltGr, Ctrl with
  // Alt, gives the characters of the layout).
  if (alt && !ctrl) {
    if (const auto code = AltCode(vk)) return Extended(*code);
  }
  if (vk >= win_key::kF1 && vk <= win_key::kF10) {
    const int n = vk - win_key::kF1;
    if (alt && !ctrl) return Extended(static_cast<std::uint8_t>(ext::kAltF1 + n));
    if (ctrl) return Extended(static_cast<std::uint8_t>(ext::kCtrlF1 + n));
    if (shift) return Extended(static_cast<std::uint8_t>(ext::kShiftF1 + n));
    return Extended(static_cast<std::uint8_t>(ext::kF1 + n));
  }
  for (const KeyRow& row : kKeyRows) {
    if (row.vk != vk) continue;
    if (alt && !ctrl) return Extended(row.alt);
    if (ctrl) return Extended(row.ctrl);
    if (shift) return Extended(row.shift);
    return Extended(row.plain);
  }
  if (vk == win_key::kTab && shift && !ctrl && !alt) return Extended(ext::kShiftTab);
  // Ctrl+2, Ctrl+@ and Ctrl+Space: the NUL of a PC, its extended code 3.
  if (ctrl && !alt && (vk == '2' || vk == win_key::kSpace)) {
    return Extended(ext::kCtrl2);
  }

  const char16_t c = event.character;
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return {};
  if (c < 0x80) return {PcKey{false, static_cast<std::uint8_t>(c)}, std::nullopt};
  // Another character: the byte of its glyph, where the line holds it as a
  // character; a character is never a command.
  if (const auto byte = UnicodeToCp437(static_cast<char32_t>(c)); byte && IsLineCharacter(*byte)) {
    return {PcKey{false, *byte}, std::nullopt};
  }
  return {};
}

}  // namespace lapscope
