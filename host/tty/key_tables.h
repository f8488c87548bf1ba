#pragma once
// The keys of the terminals, as tables: what a key sequence's parameters and
// final byte stand for, Alt with a character, the keypad's and rxvt's SS3
// keys. A key that a new terminal sends is a row in key_tables.cc; the
// grammar that finds the sequences in the bytes, with the timer and the
// terminal's replies, is key_decoder.cc.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "host/key_source.h"

namespace lapscope::keys {

inline constexpr int kDefault = -1;  // an empty parameter

struct Params {
  std::array<int, 3> value{};
  std::size_t count = 0;
  int Or1(std::size_t i) const { return value[i] == kDefault ? 1 : value[i]; }
};

// Plain numeric parameters separated by ';'. Anything else (private markers,
// sub-parameters, more than three) is no key of ours.
std::optional<Params> ParseParams(std::string_view s);

// The key of ESC [ params final (no intermediates), when the PC keyboard has
// it: the letter keys (ESC [ A, ESC [ 1 ; m H), the numbered ones
// (ESC [ n ~, ESC [ n ; m ~, rxvt's ESC [ n ^ $ @), Shift+Tab (ESC [ Z).
std::optional<PcKey> CsiKey(const Params& p, unsigned char final);

// The key of ESC O params final: the letter keys with Konsole's and tmux's
// modifiers, rxvt's Ctrl+arrows, the keypad in application mode.
std::optional<PcKey> Ss3Key(std::string_view params, unsigned char final);

// The keys that only the keyboard protocol reports and that the PC takes out
// of the key flow (or, Ctrl+PrtSc, acts on and passes on as its key).
enum class OwnKey {
  None,
  Break,        // Ctrl+Pause, Ctrl+ScrollLock
  Pause,        // Pause, Ctrl+NumLock
  PrinterCopy,  // Ctrl+PrtSc, also the key 114
};

struct ProtocolKeyResult {
  std::optional<PcKey> key;  // nothing: no key for PollKey
  OwnKey own = OwnKey::None;
};

// The keyboard protocol's CSI code ; modifiers u: the key of that code (the
// unshifted key's Unicode value, or the protocol's own numbers from 57344
// on) with the protocol's modifiers (1 + Shift 1, Alt 2, Ctrl 4, Super 8,
// Hyper 16, Meta 32, CapsLock 64, NumLock 128), as the PC keyboard gives it.
ProtocolKeyResult ProtocolKey(int code, int modifiers);

// Alt with a character key: the PC codes follow the rows of the keyboard.
std::optional<PcKey> AltKey(unsigned char c);

// Alt in front of a whole key sequence: the PC has it for the function keys.
std::optional<PcKey> AltOf(PcKey key);

}  // namespace lapscope::keys
