// The control strings that come as replies: the cursor style (a device
// control string) and the cursor colour (an operating system command), each
// only while it is awaited.

#include "host/tty/key_scan.h"

#include <string>

namespace lapscope::key_scan {
namespace {

// The text of a device control string, between ESC P and ST. The one
// awaited is the answer to DECRQSS of the cursor style: "1$r", the DECSCUSR
// value and " q". VT500-series terminals put 0 where xterm puts 1; the text
// after "$r" says as much either way.
std::optional<InputEvent> InterpretDcs(std::string_view text) {
  if (text.size() != 6 || (text[0] != '0' && text[0] != '1') || text.substr(1, 2) != "$r" ||
      text.substr(4) != " q" || text[3] < '0' || text[3] > '6') {
    return std::nullopt;
  }
  InputEvent e = OfKind(InputEvent::Kind::CursorStyle);
  e.style = text[3] - '0';
  return e;
}

// The text of an operating system command, between ESC ] and its end. The
// one awaited is the answer to OSC 12 ; ?: "12;" and the colour, which goes
// back to the terminal at the end, so only the characters of a colour's name
// or value are taken.
std::optional<InputEvent> InterpretOsc(std::string_view text) {
  constexpr std::string_view kPrefix = "12;";
  if (text.substr(0, kPrefix.size()) != kPrefix || text.size() == kPrefix.size()) return std::nullopt;
  const std::string_view colour = text.substr(kPrefix.size());
  for (char c : colour) {
    const bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!word && c != ':' && c != '/' && c != '#' && c != '.') return std::nullopt;
  }
  InputEvent e = OfKind(InputEvent::Kind::CursorColour);
  e.colour = std::string(colour);
  return e;
}

}  // namespace

// b starts with ESC P: a control string, whatever its bytes, up to ST.
Unit ScanDcs(std::string_view b) {
  constexpr std::size_t kStart = 2;
  for (std::size_t i = kStart;; ++i) {
    if (i >= kMaxSequence) return TooLong(i, true);
    if (i == b.size()) return Pending();
    if (b[i] != kEsc) continue;
    if (i + 1 == b.size()) return Pending();
    if (b[i + 1] == '\\') return Done(i + 2, InterpretDcs(b.substr(kStart, i - kStart)));
    // Broken off: the ESC starts the next key.
    return Done(i);
  }
}

// b starts with ESC ]: a control string up to ST or BEL.
Unit ScanOsc(std::string_view b) {
  constexpr std::size_t kStart = 2;
  for (std::size_t i = kStart;; ++i) {
    if (i >= kMaxSequence) return TooLong(i, true);
    if (i == b.size()) return Pending();
    if (b[i] == '\a') return Done(i + 1, InterpretOsc(b.substr(kStart, i - kStart)));
    if (b[i] != kEsc) continue;
    if (i + 1 == b.size()) return Pending();
    if (b[i + 1] == '\\') return Done(i + 2, InterpretOsc(b.substr(kStart, i - kStart)));
    return Done(i);
  }
}

}  // namespace lapscope::key_scan
