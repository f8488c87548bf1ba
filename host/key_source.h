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

  // Stream input only: true once the input has ended and every byte of it was
  // taken. A keyboard never ends.
  virtual bool Ended() = 0;
};

}  // namespace lapscope
