#pragma once
// The terminal's input bytes as PC keys: a pure state machine fed bytes and
// the time, no file descriptor inside. Sequences are parsed by the ECMA-48
// grammar and a timer, never by how a read happened to split them.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "host/key_source.h"

namespace lapscope {

// Monotonic time in milliseconds.
using Millis = std::int64_t;

struct InputEvent {
  enum class Kind {
    Key,               // a PC key of the extended-code table, or a character
    Pause,             // the terminal's Pause key
    CursorReport,      // ESC [ row ; col R while a report was asked for
    DeviceAttributes,  // ESC [ ? ... c, the fence after a cursor report
  };
  Kind kind = Kind::Key;
  PcKey key;
  int row = 0;
  int col = 0;
};

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8 (characters become the code page 437 byte
  // of the same glyph); otherwise every byte is taken as it is.
  explicit KeyDecoder(bool utf8);

  // Time after which a lone ESC is the Esc key, and an incomplete sequence
  // is given up.
  static constexpr Millis kEscapeTimeout = 50;

  void Feed(std::string_view bytes, Millis now);

  // The next complete event, if any. Bytes that may still be the start of a
  // sequence are held until they complete or kEscapeTimeout passes.
  std::optional<InputEvent> Next(Millis now);

  // When Next() could give an event without new bytes (a held ESC or
  // partial sequence timing out); nothing when no bytes are held.
  std::optional<Millis> Deadline() const;

  // While set, ESC [ r ; c R is a cursor report; otherwise it is the key it
  // stands for (a modified F3) or dropped. It counts when the reply's last
  // byte is fed, so set it before asking.
  void ExpectCursorReport(bool pending) { cursor_report_pending_ = pending; }

  // Drops every byte held and every event not yet taken.
  void Clear();

 private:
  // Gives up what is held once kEscapeTimeout has passed since its first
  // byte: a lone ESC becomes Esc, ESC O becomes Alt+O, the rest is dropped.
  void Expire(Millis now);

  bool utf8_;
  bool cursor_report_pending_ = false;
  std::string held_;     // the start of one incomplete key, reply or character
  Millis held_since_ = 0;  // arrival of held_'s first byte, or of the
                           // sequence being discarded
  // The rest of a sequence too long to hold is being swallowed, up to and
  // including its final byte, so that its tail never reads as typed keys.
  bool discarding_ = false;
  // One event at most per byte fed; the caller bounds it by taking events.
  std::deque<InputEvent> ready_;
};

}  // namespace lapscope
