#pragma once
// The key decoder's units: how many bytes of what the terminal sent make
// one key, reply or nothing, or whether more must come first. The decoder
// (key_decoder.cc) holds the bytes and the time; the scanners here only
// read them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/tty/key_decoder.h"

namespace lapscope::key_scan {

// The longest sequence held before it is given up. xterm's device-attributes
// reply lists a dozen features and runs to about 40 bytes.
inline constexpr std::size_t kMaxSequence = 64;

inline constexpr char kEsc = '\x1b';

enum class Status {
  Complete,    // `length` bytes make one unit (an event or nothing)
  Incomplete,  // the bytes so far may still become a unit
  Overlong,    // a sequence ran past kMaxSequence: swallow the rest of it
};

struct Unit {
  Status status = Status::Complete;
  std::size_t length = 0;
  std::optional<InputEvent> event;  // nothing: the unit is dropped
  bool esc_first = false;           // an Esc key comes before the event
  bool control_string = false;      // Overlong: swallow up to an ST
};

inline unsigned char At(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

inline bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
inline bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
inline bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

inline InputEvent Char(unsigned char c) {
  InputEvent e;
  e.key = PcKey{false, c};
  return e;
}

inline InputEvent Ext(int code) {
  InputEvent e;
  e.key = PcKey{true, static_cast<std::uint8_t>(code)};
  return e;
}

inline InputEvent OfKind(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

inline Unit Done(std::size_t length, std::optional<InputEvent> event = std::nullopt) {
  Unit u;
  u.length = length;
  u.event = event;
  return u;
}

inline Unit Pending() {
  Unit u;
  u.status = Status::Incomplete;
  return u;
}

inline Unit TooLong(std::size_t length, bool control_string = false) {
  Unit u;
  u.status = Status::Overlong;
  u.length = length;
  u.control_string = control_string;
  return u;
}

// What the terminal was asked, so that its answer is no key.
struct Awaited {
  bool cursor_report = false;
  bool style_report = false;
  bool colour_report = false;
};

// The Alt key with a character: ESC and the character.
std::optional<InputEvent> AltKey(unsigned char c);

// b is not empty. The unit that b starts with.
Unit Scan(std::string_view b, bool utf8, Awaited awaited);

// b starts with ESC P, or with ESC ]: a control string awaited as a reply.
Unit ScanDcs(std::string_view b);
Unit ScanOsc(std::string_view b);

}  // namespace lapscope::key_scan
