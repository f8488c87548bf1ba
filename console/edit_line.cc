/*
 * Turns keys into changes of one line of text held in memory. Apply classifies the key, leaves
 * insert mode if that key ends it, then edits the text or moves the cursor; whatever adds
 * characters goes through PutCharacters, which enforces the length limit. Nothing is drawn here:
 * the returned outcome tells the caller the old length, the first changed position, whether to
 * beep and which signal to act on. The code keeps the cursor between 0 and the text length and
 * relies on that.
 */
#include "console/edit_line.h"

#include <algorithm>
#include <cstdint>

#include "host/extended_codes.h"

namespace lapscope {
namespace {

// A control byte acts as the key whose Ctrl combination produces it; this is
// also how the bytes of a redirected input become keys.
EditKey ClassifyControlByte(std::uint8_t b) {
  switch (b) {
    case 2: return EditKey::CtrlLeft;
    case 3: return EditKey::Break;
    case 5: return EditKey::CtrlEnd;
    case 6: return EditKey::CtrlRight;
    case 7: return EditKey::Bell;
    case 8: return EditKey::Backspace;
    case 9: return EditKey::Tab;
    // Apply does nothing for this key but end insert mode, so in redirected input a 13, 10 pair
    // enters the line once.
    case 10: return EditKey::CtrlEnter;
    case 11: return EditKey::Home;
    case 12: return EditKey::Bell;
    case 13: return EditKey::Enter;
    case 14: return EditKey::End;
    case 18: return EditKey::Insert;
    case 20: return EditKey::CtrlT;
    case 21: return EditKey::Esc;
    case 27: return EditKey::Esc;
    case 28: return EditKey::Right;
    case 29: return EditKey::Left;
    case 30: return EditKey::Bell;  // the byte of Up
    case 31: return EditKey::Bell;  // the byte of Down
    default: break;
  }
  return IsLineByte(b) ? EditKey::Character : EditKey::Ignored;
}

EditKey ClassifyExtended(std::uint8_t code) {
  switch (code) {
    case ext::kIns: return EditKey::Insert;
    case ext::kDel: return EditKey::Delete;
    case ext::kHome: return EditKey::Home;
    case ext::kEnd: return EditKey::End;
    case ext::kLeft: return EditKey::Left;
    case ext::kRight: return EditKey::Right;
    case ext::kCtrlLeft: return EditKey::CtrlLeft;
    case ext::kCtrlRight: return EditKey::CtrlRight;
    case ext::kCtrlEnd: return EditKey::CtrlEnd;
    case ext::kUp:
    case ext::kDown:
    case ext::kPgUp:
    case ext::kPgDn:
    case ext::kCtrlHome:
    case ext::kCtrlPgUp:
    case ext::kCtrlPgDn:
    case ext::kShiftTab:
    case ext::kCtrl2: return EditKey::Bell;
    default: break;
  }
  // Silent and Ignored both leave the line alone without a beep; only Bell sounds.
  if (code >= ext::kF1 && code <= ext::kF10) return EditKey::Silent;
  if (code == ext::kF11 || code == ext::kF12) return EditKey::Silent;
  if (code >= ext::kAltQ && code <= ext::kAltP) return EditKey::Bell;
  if (code >= ext::kAltA && code <= ext::kAltL) return EditKey::Bell;
  if (code >= ext::kAltZ && code <= ext::kAltM) return EditKey::Bell;
  if (code >= ext::kAlt1 && code <= ext::kAltEquals) return EditKey::Bell;  // digits, Minus, Equals
  if (code >= ext::kShiftF1 && code <= ext::kAltF10) return EditKey::Bell;  // with Shift, Ctrl, Alt
  if (code >= ext::kShiftF11 && code <= ext::kAltF12) return EditKey::Bell;
  return EditKey::Ignored;
}

// Keys that switch overwrite mode on before they act.
bool EndsInsertMode(EditKey key) {
  switch (key) {
    case EditKey::Esc:
    case EditKey::CtrlEnd:
    case EditKey::Left:
    case EditKey::Right:
    case EditKey::Home:
    case EditKey::End:
    case EditKey::CtrlLeft:
    case EditKey::CtrlRight:
    case EditKey::CtrlEnter: return true;
    default: return false;
  }
}

}  // namespace

bool IsLineByte(unsigned char b) { return IsLineCharacter(b); }

// Other bytes, such as the underscore and those above 127, separate words.
bool IsWordByte(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

// The flag must be looked at first, as the two kinds share code values: character 3 is Break,
// extended 3 is Ctrl+2 and only beeps.
EditKey ClassifyKey(PcKey key) {
  return key.extended ? ClassifyExtended(key.code) : ClassifyControlByte(key.code);
}

// All or nothing: if the result would be too long, it beeps and changes neither text nor cursor.
// With "abcde", the cursor at 3 and "xyz", overwriting gives "abcxyz" (max(5, 6) = 6) and
// inserting "abcxyzde"; the cursor ends at 6 both times.
EditOutcome EditLine::PutCharacters(std::string_view chars) {
  EditOutcome outcome;
  outcome.old_length = text_.size();
  if (chars.empty()) return outcome;
  // In overwrite mode the characters replace what lies under them and only
  // what runs past the end makes the line longer.
  const std::size_t new_length =
      insert_ ? text_.size() + chars.size() : std::max(text_.size(), cursor_ + chars.size());
  if (new_length > kMaxLineLength) {
    outcome.beep = true;
    return outcome;
  }
  if (insert_) {
    text_.insert(cursor_, chars);
  } else {
    // Only the characters still under the cursor are replaced, 2 in that example; the subtraction
    // needs the cursor within the text.
    text_.replace(cursor_, std::min(chars.size(), text_.size() - cursor_), chars);
  }
  outcome.first_changed = cursor_;
  cursor_ += chars.size();
  return outcome;
}

EditOutcome EditLine::Apply(PcKey key) {
  const EditKey what = ClassifyKey(key);
  if (EndsInsertMode(what)) insert_ = false;

  EditOutcome outcome;
  outcome.old_length = text_.size();
  switch (what) {
    case EditKey::Character: {
      const char c = static_cast<char>(key.code);
      return PutCharacters(std::string_view(&c, 1));
    }
    case EditKey::Enter: outcome.signal = EditOutcome::Signal::Enter; break;
    case EditKey::Break: outcome.signal = EditOutcome::Signal::Break; break;
    case EditKey::CtrlT: outcome.signal = EditOutcome::Signal::ToggleKeyLabels; break;
    // At the start of a line that has text, it removes the first character, as Delete would: "abc"
    // becomes "bc".
    case EditKey::Backspace:
      if (cursor_ > 0) {
        --cursor_;
        text_.erase(cursor_, 1);
        outcome.first_changed = cursor_;
      } else if (!text_.empty()) {
        text_.erase(0, 1);
        outcome.first_changed = 0;
      }
      break;
    case EditKey::Delete:
      if (cursor_ < text_.size()) {
        text_.erase(cursor_, 1);
        outcome.first_changed = cursor_;
      }
      break;
    case EditKey::Insert: insert_ = !insert_; break;
    case EditKey::Tab: {
      // Fills up to the next multiple of 8 in the line, not on the screen: 5 blanks from 3, a full
      // 8 from 8. In overwrite mode they erase what they cover.
      const std::size_t spaces = 8 - cursor_ % 8;
      return PutCharacters(std::string(spaces, ' '));
    }
    case EditKey::Esc:
      EraseFrom(0, outcome);
      cursor_ = 0;
      break;
    case EditKey::CtrlEnd: EraseFrom(cursor_, outcome); break;
    case EditKey::Left:
      if (cursor_ > 0) --cursor_;
      break;
    // At the end of the text it adds a blank to move onto, or beeps when the line is full.
    case EditKey::Right:
      if (cursor_ < text_.size()) {
        ++cursor_;
      } else {
        return PutCharacters(" ");
      }
      break;
    case EditKey::Home: cursor_ = 0; break;
    case EditKey::End: cursor_ = text_.size(); break;
    case EditKey::CtrlLeft: cursor_ = WordLeft(); break;
    case EditKey::CtrlRight: cursor_ = WordRight(); break;
    case EditKey::Bell: outcome.beep = true; break;
    case EditKey::CtrlEnter:
    case EditKey::Silent:
    case EditKey::Ignored: break;
  }
  return outcome;
}

// With nothing to erase, first_changed stays unset, so the caller sees no change.
void EditLine::EraseFrom(std::size_t from, EditOutcome& outcome) {
  if (from >= text_.size()) return;
  text_.erase(from);
  outcome.first_changed = from;
}

// Goes back over separators, then over the word before them. In "ab, cd" it moves from 6 to 4, and
// from 4 to 0.
std::size_t EditLine::WordLeft() const {
  auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
  std::size_t i = cursor_;
  while (i > 0 && !IsWordByte(byte(i - 1))) --i;
  while (i > 0 && IsWordByte(byte(i - 1))) --i;
  return i;
}

// Skips the rest of the current word, then the separators: in "ab, cd" from 0 to 4. With no
// further word it stops at the end of the text.
std::size_t EditLine::WordRight() const {
  auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
  std::size_t i = cursor_;
  while (i < text_.size() && IsWordByte(byte(i))) ++i;
  while (i < text_.size() && !IsWordByte(byte(i))) ++i;
  return i;
}

}  // namespace lapscope
