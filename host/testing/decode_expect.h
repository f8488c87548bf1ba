#pragma once
// The key decoder's output as short words, so that a failing row of a table
// of cases prints what came out, and the one check that a table's row
// decodes alike at once and byte by byte.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/tty/key_decoder.h"

namespace lapscope::testing {

// Events as short words, so that a failing row prints what came out.
inline std::string Describe(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Key: return (e.key.extended ? "ext " : "char ") + std::to_string(e.key.code);
    case InputEvent::Kind::Pause: return "pause";
    case InputEvent::Kind::CursorReport: return "cpr " + std::to_string(e.row) + "," + std::to_string(e.col);
    case InputEvent::Kind::DeviceAttributes: return "da";
    case InputEvent::Kind::CursorStyle: return "style " + std::to_string(e.style);
    case InputEvent::Kind::CursorColour: return "colour " + e.colour;
    case InputEvent::Kind::KeyboardFlags: return "flags";
    case InputEvent::Kind::Break: return "break";
    case InputEvent::Kind::PrinterCopy: return "printer ext " + std::to_string(e.key.code);
  }
  return "?";
}

inline std::string Ch(int code) { return "char " + std::to_string(code); }
inline std::string Ext(int code) { return "ext " + std::to_string(code); }

inline std::vector<std::string> Drain(KeyDecoder& d, Millis now) {
  std::vector<std::string> out;
  while (auto e = d.Next(now)) out.push_back(Describe(*e));
  return out;
}

// Everything at once, then the same bytes one at a time, all at the same
// moment: the result must not depend on how reads split the bytes, and a
// complete input must not wait for the timer.
inline void ExpectDecodes(std::string_view name, std::string_view bytes, bool utf8, bool cpr,
                          const std::vector<std::string>& expected, bool style = false, bool colour = false) {
  KeyDecoder whole(utf8);
  whole.ExpectCursorReport(cpr);
  whole.ExpectStyleReport(style);
  whole.ExpectColourReport(colour);
  whole.Feed(bytes, 0);
  EXPECT_EQ(Drain(whole, 0), expected) << name << " (at once)";
  EXPECT_EQ(whole.Deadline(), std::nullopt) << name << " holds bytes";

  KeyDecoder split(utf8);
  split.ExpectCursorReport(cpr);
  split.ExpectStyleReport(style);
  split.ExpectColourReport(colour);
  std::vector<std::string> got;
  for (char c : bytes) {
    split.Feed(std::string_view(&c, 1), 0);
    for (auto& e : Drain(split, 0)) got.push_back(e);
  }
  EXPECT_EQ(got, expected) << name << " (byte by byte)";
}

}  // namespace lapscope::testing
