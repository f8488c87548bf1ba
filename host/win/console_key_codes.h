#pragma once
// The virtual-key codes and control-key flags of the console's key events
// that the key table looks up, as <windows.h> has them (the Windows build
// checks each against it: console_key_codes.cc), so that the table needs no
// <windows.h> and a fuzz target on any host reaches it.

#include <cstdint>

namespace lapscope::win_key {

inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kNext = 0x22;   // PgDn
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kSnapshot = 0x2C;  // PrtSc
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF10 = 0x79;
inline constexpr std::uint16_t kF11 = 0x7A;
inline constexpr std::uint16_t kF12 = 0x7B;
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kOemPlus = 0xBB;   // = and +
inline constexpr std::uint16_t kOemMinus = 0xBD;  // - and _

// dwControlKeyState
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;

}  // namespace lapscope::win_key
