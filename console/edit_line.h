#pragma once
// The editing model of the typed line: its bytes, the cursor index and the
// insert flag, and what every key of the keyboard does to them. It knows
// nothing of the screen; it reports what changed so that the caller can
// redraw just that, and whether the bell is due.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/key_source.h"

namespace lapscope {

// The greatest length the typed line can reach.
inline constexpr std::size_t kMaxLineLength = 255;

// The most waiting character keys that go into the line as one group.
inline constexpr std::size_t kMaxKeyGroup = 16;

// What a key means to the editor.
enum class EditKey {
  Character,
  Enter,
  Backspace,
  Delete,
  Insert,
  Tab,
  Esc,
  CtrlEnd,
  Left,
  Right,
  Home,
  End,
  CtrlLeft,
  CtrlRight,
  CtrlEnter,
  CtrlT,
  Break,
  Silent,   // F1 to F12: nothing, no bell
  Bell,     // keys that mean nothing here but say so
  Ignored,  // every other key: nothing, no bell
};

EditKey ClassifyKey(PcKey key);

// True for the bytes the line may hold: 32 to 255 and the control bytes that
// are shown as their glyphs rather than acting as editing keys.
bool IsLineByte(unsigned char b);

// Word characters for the word moves: A-Z, a-z, 0-9.
bool IsWordByte(unsigned char b);

// The outcome of one key (or one group of character keys).
struct EditOutcome {
  enum class Signal { None, Enter, Break, ToggleKeyLabels };
  Signal signal = Signal::None;
  // The first index whose character changed (or that the line no longer
  // covers); npos when no character changed.
  std::size_t first_changed = std::string::npos;
  // The length of the line before the key, for blanking what it no longer covers.
  std::size_t old_length = 0;
  bool beep = false;
};

class EditLine {
 public:
  // An empty line, cursor index 0, overwrite mode.
  EditLine() = default;

  // Acts on one key. A character key goes in as a group of one.
  EditOutcome Apply(PcKey key);

  // Puts characters (each a line byte) at the cursor as if typed one after
  // the other; refused whole, with the bell, when the line would grow past
  // kMaxLineLength.
  EditOutcome PutCharacters(std::string_view chars);

  const std::string& Text() const { return text_; }
  std::size_t Cursor() const { return cursor_; }
  bool InsertMode() const { return insert_; }

 private:
  void EraseFrom(std::size_t from, EditOutcome& outcome);
  std::size_t WordLeft() const;
  std::size_t WordRight() const;

  std::string text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

}  // namespace lapscope
