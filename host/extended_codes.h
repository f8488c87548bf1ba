#pragma once
// The extended codes of the PC keys that have no character code: the one
// table that the key decoder produces, the line editor and the Break check
// act on, and the tests and fuzz targets check against. A key outside this
// table never comes out of the keyboard.
//
// Where a row of keys has consecutive codes, the first (and the last) of the
// row is named; the others follow in the keyboard's order: F1 to F10 are
// kF1 to kF10, Alt+Q, W, E, R, T, Y, U, I, O, P are kAltQ to kAltP.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "host/key_source.h"

namespace lapscope {

namespace ext {

inline constexpr std::uint8_t kCtrl2 = 3;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltQ = 16;  // to kAltP: Q W E R T Y U I O P
inline constexpr std::uint8_t kAltP = 25;
inline constexpr std::uint8_t kAltA = 30;  // to kAltL: A S D F G H J K L
inline constexpr std::uint8_t kAltL = 38;
inline constexpr std::uint8_t kAltZ = 44;  // to kAltM: Z X C V B N M
inline constexpr std::uint8_t kAltM = 50;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;
inline constexpr std::uint8_t kShiftF10 = 93;
inline constexpr std::uint8_t kCtrlF1 = 94;
inline constexpr std::uint8_t kCtrlF10 = 103;
inline constexpr std::uint8_t kAltF1 = 104;
inline constexpr std::uint8_t kAltF10 = 113;
inline constexpr std::uint8_t kCtrlPrtSc = 114;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // to Alt+9 at 128
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPgUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;

}  // namespace ext

// The key of an extended code.
constexpr PcKey ExtendedKey(std::uint8_t code) { return PcKey{true, code}; }

// The extended code of Alt with the key of a character, a letter (either
// case), a digit, "-" or "="; nothing for any other character.
constexpr std::optional<std::uint8_t> AltCodeOf(char c) {
  constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t kRowCodes[] = {ext::kAltQ, ext::kAltA, ext::kAltZ};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (std::size_t r = 0; r < std::size(kRows); ++r) {
    if (const std::size_t at = kRows[r].find(c); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kRowCodes[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(ext::kAlt1 + (c - '1'));
  if (c == '0') return ext::kAlt0;
  if (c == '-') return ext::kAltMinus;
  if (c == '=') return ext::kAltEquals;
  return std::nullopt;
}

}  // namespace lapscope
