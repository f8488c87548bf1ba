#pragma once
// A key event of the Windows console as a PC key: the character where there
// is one, else the extended code of the key from its virtual-key code and
// the state of Shift, Ctrl and Alt; the PC's own keys (Ctrl+Break, Pause,
// Ctrl+PrtSc) as the requests they raise. Pure: the console reads the
// events, this only looks them up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/key_source.h"
#include "host/signal_flags.h"

namespace lapscope {

// The fields of a KEY_EVENT_RECORD that tell the key (key-down events only).
struct ConsoleKeyEvent {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;     // uChar.UnicodeChar, 0 where the key has none
  std::uint32_t control = 0;  // dwControlKeyState
};

struct ConsoleKeyResult {
  std::optional<PcKey> key;        // nothing: the event gives no key
  std::optional<Request> request;  // raised beside (or instead of) the key
};

ConsoleKeyResult MapConsoleKey(const ConsoleKeyEvent& event);

// How many keys an event of a held key gives (wRepeatCount, which may claim
// 65,535) where held keys wait already and at most bound are held: the key
// itself at least, its repeats only as far as there is room, as a PC's full
// keyboard buffer drops them.
inline std::size_t KeyRepeatsHeld(std::uint16_t repeat_count, std::size_t held, std::size_t bound) {
  const std::size_t room = held < bound ? bound - held : 0;
  return std::max<std::size_t>(1, std::min<std::size_t>(repeat_count, room));
}

}  // namespace lapscope
