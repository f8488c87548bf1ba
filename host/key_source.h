#pragma once
// The keyboard as the console layer sees it: PC keys, in the order typed.

#include <cstdint>
#include <optional>

namespace lapscope {

// A key of the PC keyboard: a character code (extended == false), or a key
// without one, given by its extended code (extended == true).
struct PcKey {
  bool extended = false;
  std::uint8_t code = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The character codes a typed line holds as characters: 32 to 255, and the
// control bytes that neither the line editor nor PrintChar acts on. A
// character typed as UTF-8 is a key only where its byte is one of these: a
// character is never a command.
constexpr bool IsLineCharacter(std::uint8_t code) {
  if (code >= 32) return true;
  switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: return true;
    default: return false;
  }
}

class KeySource {
 public:
  virtual ~KeySource() = default;

  // The oldest waiting key, or nothing when none is waiting. Never blocks.
  // Keys outside the extended-code table never come out of here.
  virtual std::optional<PcKey> TakeKey() = 0;

  // Sleeps until a key may be waiting, a signal arrived, or an input deadline
  // (a lone Esc) passed. Costs no CPU while nothing happens. May return early.
  virtual void Wait() = 0;

  // Drops every key typed so far.
  virtual void Discard() = 0;

  // True once the input has ended and every key of it was taken: a stream at
  // its end, a keyboard whose terminal hung up. An end is seen by the
  // TakeKey (or Wait) that meets it; the keys taken in before still come out.
  virtual bool Ended() = 0;
};

}  // namespace lapscope
