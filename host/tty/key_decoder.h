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
    CursorStyle,       // DCS 1 $ r N SP q ST, the answer to DECRQSS of the
                       // cursor style, while one was asked for
    CursorColour,      // OSC 12 ; colour ST (or BEL), the answer to OSC 12 ; ?
                       // while one was asked for
    KeyboardFlags,     // CSI ? flags u: the terminal has the keyboard protocol
    Break,             // the terminal's Ctrl+Pause or Ctrl+ScrollLock
    PrinterCopy,       // Ctrl+PrtSc: the key (114) and the switch of the copy
  };
  Kind kind = Kind::Key;
  PcKey key;
  int row = 0;
  int col = 0;
  int style = 0;       // CursorStyle: N, the DECSCUSR value 0 to 6
  std::string colour;  // CursorColour: the colour as the terminal names it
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

  // While set, ESC P opens a device control string, taken whole up to its
  // ST (ESC \): the answer to a question about the cursor style, or
  // dropped. Otherwise ESC P is Alt+P. Set it before asking, too.
  void ExpectStyleReport(bool pending) { style_report_pending_ = pending; }

  // While set, ESC ] opens an operating system command, taken whole up to
  // its ST or BEL: the answer to a question about the cursor colour, or
  // dropped. Otherwise ESC ] is Alt+], which the PC has no code for.
  void ExpectColourReport(bool pending) { colour_report_pending_ = pending; }

  // Drops every byte held and every event not yet taken.
  void Clear();

 private:
  // Gives up what is held once kEscapeTimeout has passed since its first
  // byte: a lone ESC becomes Esc, ESC O becomes Alt+O, the rest is dropped.
  void Expire(Millis now);

  bool utf8_;
  bool cursor_report_pending_ = false;
  bool style_report_pending_ = false;
  bool colour_report_pending_ = false;
  std::string held_;       // the start of one incomplete key, reply or character
  Millis held_since_ = 0;  // arrival of held_'s first byte, or of the
                           // latest byte of the sequence being discarded
  // The rest of a sequence too long to hold is being swallowed, up to and
  // including its final byte (of a control string: its ST), so that its
  // tail never reads as typed keys.
  bool discarding_ = false;
  bool discarding_string_ = false;
  // One event at most per byte fed; the caller bounds it by taking events.
  std::deque<InputEvent> ready_;
};

}  // namespace lapscope
