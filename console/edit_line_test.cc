/*
 * Exercises EditLine on its own, with no console or screen, by feeding it key sequences and
 * checking the state and the change report that result. The table tests share one path: Feed
 * applies a row's keys in order to a fresh line, adds up the bells and keeps the outcome of the
 * last key, and the test compares these with the row. The group test calls PutCharacters directly
 * instead, because Apply only ever puts a character in as a group of one.
 */
#include "console/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/key_sequences.h"
#include "host/extended_codes.h"

namespace lapscope {
namespace {

// A key that arrives as a plain byte. Byte(28) and Ext(28) are therefore different keys, even
// though the number is the same.
PcKey Byte(std::uint8_t b) { return {false, b}; }
PcKey Ext(std::uint8_t code) { return ExtendedKey(code); }

// Backspace, Tab and Esc arrive as plain bytes, the others here as extended codes. Some editing
// keys also have a control byte with the same effect, which the rows write out with Byte: 28 and
// 29 for Right and Left, 18 for Ins, 5 for Ctrl+End.
const PcKey kHome = Ext(ext::kHome), kEnd = Ext(ext::kEnd), kLeft = Ext(ext::kLeft),
            kRight = Ext(ext::kRight), kIns = Ext(ext::kIns), kDel = Ext(ext::kDel),
            kCtrlLeft = Ext(ext::kCtrlLeft), kCtrlRight = Ext(ext::kCtrlRight), kCtrlEnd = Ext(ext::kCtrlEnd),
            kBackspace = Byte(8), kTab = Byte(9), kEsc = Byte(27);

// The text, cursor and insert flag are those after the last key, while bells is the total over the
// whole sequence.
struct Row {
  const char* name;
  Keys keys;
  std::string text;
  std::size_t cursor;
  bool insert;
  int bells;
};

struct Fed {
  EditLine line;
  int bells = 0;
  EditOutcome last;
};

// Typed text goes in one character at a time here, so a full line refuses just the characters past
// its end. A signal such as Enter does not stop the loop; acting on it is the caller's business.
Fed Feed(const Keys& keys) {
  Fed run;
  for (PcKey k : keys) {
    // Overwritten by every key, so a row can check the change report of its final key only; the
    // bells must be counted along the way.
    run.last = run.line.Apply(k);
    if (run.last.beep) ++run.bells;
  }
  return run;
}

TEST(EditLineTest, KeySequences) {
  // As long as kMaxLineLength allows, so one more appended or inserted character is refused.
  const std::string full(255, 'a');
  // The expected text after Home and an overwriting b: index 0 changes, the length stays 255, and
  // so nothing is refused.
  std::string b_over_full = full;
  b_over_full[0] = 'b';
  // Tab puts in spaces up to the next multiple of 8: five from index 3, a full eight from index 8.
  // From 247 one space reaches 248, but from 250 it would take six and reach 256, so none goes in.
  // Cursor moves end insert mode while bell keys, F1 and Backspace keep it. In "insert, type,
  // left, type" X is inserted to give aXbcd, Left switches insert off, and Y then replaces X.
  const std::vector<Row> rows = {
      {"typing appends", Type("abc"), "abc", 3, false, 0},
      {"overwrite replaces under the cursor", Type("abc") + kHome + Type("X"), "Xbc", 1, false, 0},
      {"backspace at index 0 of abc", Type("abc") + kHome + kBackspace, "bc", 0, false, 0},
      {"backspace in the middle", Type("abc") + kLeft + kBackspace, "ac", 1, false, 0},
      {"backspace on the empty line", Keys{kBackspace}, "", 0, false, 0},
      {"backspace keeps insert mode", Type("ab") + kIns + kBackspace, "a", 1, true, 0},
      {"delete under the cursor", Type("abc") + kHome + kDel, "bc", 0, false, 0},
      {"delete at the end", Type("abc") + kDel, "abc", 3, false, 0},
      {"right at the end of ab", Type("ab") + kRight, "ab ", 3, false, 0},
      {"right inside moves", Type("ab") + kHome + kRight, "ab", 1, false, 0},
      {"byte 28 is right", Type("ab") + Byte(28), "ab ", 3, false, 0},
      {"right at the end in insert mode", Type("ab") + kIns + kRight, "ab ", 3, false, 0},
      {"left at index 0", Type("ab") + kHome + kLeft, "ab", 0, false, 0},
      {"byte 29 is left", Type("ab") + Byte(29), "ab", 1, false, 0},
      {"tab at index 3", Type("abc") + kTab, "abc     ", 8, false, 0},
      {"tab at index 8", Type("abcdefgh") + kTab, "abcdefgh        ", 16, false, 0},
      {"tab at index 0", Keys{kTab}, "        ", 8, false, 0},
      {"tab overwrites", Type("abcdefghij") + kHome + kTab, "        ij", 8, false, 0},
      {"tab inserts", Type("ab") + kHome + kIns + kTab, "        ab", 8, true, 0},
      {"insert, type, left, type", Type("abcd") + kHome + kRight + kIns + Type("X") + kLeft + Type("Y"),
       "aYbcd", 2, false, 0},
      {"insert then type", Type("abcd") + kHome + kIns + Type("XY"), "XYabcd", 2, true, 0},
      {"byte 18 toggles insert", Type("a") + Byte(18), "a", 1, true, 0},
      {"insert twice", Type("a") + kIns + kIns, "a", 1, false, 0},
      {"ctrl+end at index 2 of abcdef", Type("abcdef") + kHome + kRight + kRight + kCtrlEnd, "ab", 2, false, 0},
      {"byte 5 is ctrl+end", Type("abcdef") + kHome + kRight + Byte(5), "a", 1, false, 0},
      {"ctrl+end switches insert off", Type("ab") + kIns + kCtrlEnd, "ab", 2, false, 0},
      {"ctrl+right on ab  cd", Type("ab  cd") + kHome + kCtrlRight, "ab  cd", 4, false, 0},
      {"ctrl+right twice", Type("ab  cd") + kHome + kCtrlRight + kCtrlRight, "ab  cd", 6, false, 0},
      {"ctrl+left on ab  cd", Type("ab  cd") + kCtrlLeft, "ab  cd", 4, false, 0},
      {"ctrl+left twice", Type("ab  cd") + kCtrlLeft + kCtrlLeft, "ab  cd", 0, false, 0},
      {"bytes 2 and 6 are word moves", Type("ab  cd") + Byte(2) + Byte(2) + Byte(6), "ab  cd", 4, false, 0},
      {"bytes above 127 separate words",
       Type("ab\xE9"
            "cd") +
           kCtrlLeft,
       "ab\xE9"
       "cd",
       3, false, 0},
      {"punctuation separates words", Type("a.trk") + kHome + kCtrlRight, "a.trk", 2, false, 0},
      {"esc erases the line", Type("abc") + kLeft + kEsc, "", 0, false, 0},
      {"byte 21 is esc", Type("abc") + Byte(21), "", 0, false, 0},
      {"esc switches insert off", Type("abc") + kIns + kEsc, "", 0, false, 0},
      {"home and end", Type("abc") + kHome + kRight + kEnd, "abc", 3, false, 0},
      {"bytes 11 and 14", Type("abc") + Byte(11), "abc", 0, false, 0},
      {"byte 14 is end", Type("abc") + Byte(11) + Byte(14), "abc", 3, false, 0},
      {"ctrl+enter does nothing but end insert", Type("ab") + kIns + Byte(10), "ab", 2, false, 0},
      {"up", Type("ab") + Ext(ext::kUp), "ab", 2, false, 1},
      {"down", Type("ab") + Ext(ext::kDown), "ab", 2, false, 1},
      {"alt+x", Type("ab") + Ext(ext::kAltZ + 1), "ab", 2, false, 1},
      {"bell keys keep insert", Type("ab") + kIns + Ext(ext::kUp), "ab", 2, true, 1},
      {"pgup pgdn ctrl+home ctrl+pgup ctrl+pgdn",
       Keys{Ext(ext::kPgUp), Ext(ext::kPgDn), Ext(ext::kCtrlHome), Ext(ext::kCtrlPgUp), Ext(ext::kCtrlPgDn)},
       "", 0, false, 5},
      {"shift+tab and ctrl+2", Keys{Ext(ext::kShiftTab), Ext(ext::kCtrl2)}, "", 0, false, 2},
      {"alt letters, digits, minus, equals",
       Keys{Ext(ext::kAltQ), Ext(ext::kAltP), Ext(ext::kAltA), Ext(ext::kAltL), Ext(ext::kAltZ),
            Ext(ext::kAltM), Ext(ext::kAlt1), Ext(ext::kAlt0), Ext(ext::kAltMinus), Ext(ext::kAltEquals)},
       "", 0, false, 10},
      {"modified function keys",
       Keys{Ext(ext::kShiftF1), Ext(ext::kShiftF10), Ext(ext::kCtrlF1), Ext(ext::kCtrlF10), Ext(ext::kAltF1),
            Ext(ext::kAltF10), Ext(ext::kShiftF11), Ext(ext::kAltF12)},
       "", 0, false, 8},
      {"bytes 7, 12, 30, 31", Keys{Byte(7), Byte(12), Byte(30), Byte(31)}, "", 0, false, 4},
      {"f1 to f12 are silent", Keys{Ext(ext::kF1), Ext(ext::kF10), Ext(ext::kF11), Ext(ext::kF12)}, "", 0,
       false, 0},
      {"f1 keeps insert", Type("a") + kIns + Ext(ext::kF1), "a", 1, true, 0},
      {"other keys are ignored", Keys{Ext(ext::kCtrlPrtSc), Ext(1), Ext(76), Ext(200), Byte(0)}, "", 0, false,
       0},
      {"glyph control bytes are characters", Keys{Byte(1), Byte(4), Byte(15), Byte(19), Byte(26)},
       "\x01\x04\x0F\x13\x1A", 5, false, 0},
      {"255 then a character", Type(full) + Type("b"), full, 255, false, 1},
      {"255 then tab", Type(full) + kTab, full, 255, false, 1},
      {"255 then right", Type(full) + kRight, full, 255, false, 1},
      {"255 overwrite inside is fine", Type(full) + kHome + Type("b"), b_over_full, 1, false, 0},
      {"255 insert inside is refused", Type(full) + kHome + kIns + Type("b"), full, 0, true, 1},
      {"tab past 255 goes in not at all", Type(full.substr(0, 250)) + kTab, full.substr(0, 250), 250, false, 1},
      {"tab up to 255 goes in", Type(full.substr(0, 247)) + kTab, full.substr(0, 247) + " ", 248, false, 0},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message, as all rows share the same checks.
    SCOPED_TRACE(row.name);
    Fed run = Feed(row.keys);
    EXPECT_EQ(run.line.Text(), row.text);
    EXPECT_EQ(run.line.Cursor(), row.cursor);
    EXPECT_EQ(run.line.InsertMode(), row.insert);
    EXPECT_EQ(run.bells, row.bells);
  }
}

struct SignalRow {
  const char* name;
  PcKey key;
  EditOutcome::Signal signal;
};

// Enter, Ctrl+C and Ctrl+T are only reported as signals: the text must stay as it was, since the
// caller still needs it.
TEST(EditLineTest, KeysThatLeaveTheEditor) {
  const std::vector<SignalRow> rows = {
      {"enter", Byte(13), EditOutcome::Signal::Enter},
      {"ctrl+c", Byte(3), EditOutcome::Signal::Break},
      {"ctrl+t", Byte(20), EditOutcome::Signal::ToggleKeyLabels},
      {"ctrl+enter", Byte(10), EditOutcome::Signal::None},
      {"ctrl+2 is a bell, not a break", Ext(ext::kCtrl2), EditOutcome::Signal::None},
  };
  for (const SignalRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Insert mode is on before the key under test, so that a key which switches it off can be told
    // from one that leaves it alone.
    Fed run = Feed(Type("ab") + kIns + row.key);
    EXPECT_EQ(run.last.signal, row.signal);
    EXPECT_EQ(run.line.Text(), "ab");
    // Insert survives the three signalling keys and the bell key Ctrl+2. Ctrl+Enter is the one row
    // expecting false: it gives no signal, yet ends insert mode.
    EXPECT_EQ(run.line.InsertMode(), row.signal != EditOutcome::Signal::None || row.key == Ext(ext::kCtrl2));
  }
}

// Both numbers describe the last key of the sequence, not the sequence as a whole.
struct ChangeRow {
  const char* name;
  Keys keys;
  std::size_t first_changed;
  std::size_t old_length;
};

// The redraw starts at the first changed index, so it must never be later
// than the first character that differs.
TEST(EditLineTest, FirstChangedIndex) {
  constexpr std::size_t kNone = std::string::npos;
  // Backspace at index 3 of abcd removes index 2, so the change starts at 2, not at the old
  // cursor. Ctrl+End at index 2 reports 2 and old length 4, which tells the caller to blank two
  // cells. At index 0 Backspace removes the character under the cursor, hence 0.
  const std::vector<ChangeRow> rows = {
      {"typed at the end", Type("abc"), 2, 2},
      {"overwrite inside", Type("abc") + kHome + kRight + Type("X"), 1, 3},
      {"backspace", Type("abcd") + kLeft + kBackspace, 2, 4},
      {"backspace at index 0", Type("abcd") + kHome + kBackspace, 0, 4},
      {"delete", Type("abcd") + kHome + kRight + kDel, 1, 4},
      {"esc", Type("abcd") + kEsc, 0, 4},
      {"esc on the empty line", Keys{kEsc}, kNone, 0},
      {"ctrl+end", Type("abcd") + kLeft + kLeft + kCtrlEnd, 2, 4},
      {"ctrl+end at the end", Type("abcd") + kCtrlEnd, kNone, 4},
      {"right appends", Type("ab") + kRight, 2, 2},
      {"left", Type("ab") + kLeft, kNone, 2},
      {"tab", Type("ab") + kTab, 2, 2},
      {"refused character", Type(std::string(255, 'a')) + Type("b"), kNone, 255},
  };
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    Fed run = Feed(row.keys);
    EXPECT_EQ(run.last.first_changed, row.first_changed);
    // The old length is reported even when no character changed, as after Left or a refused
    // character.
    EXPECT_EQ(run.last.old_length, row.old_length);
  }
}

TEST(EditLineTest, GroupGoesInWholeOrNotAtAll) {
  EditLine line;
  // The sums below rest on these 240 characters being in the line, so the test stops here if they
  // are refused.
  ASSERT_FALSE(line.PutCharacters(std::string(240, 'a')).beep);
  // 240 + 16 is 256, one past the limit, and the fifteen that would fit must not go in either.
  EditOutcome refused = line.PutCharacters(std::string(16, 'b'));
  EXPECT_TRUE(refused.beep);
  EXPECT_EQ(line.Text(), std::string(240, 'a'));
  // 240 + 15 is exactly 255, which is still allowed. That the change starts at 240 also shows that
  // the refused group left the cursor in place.
  EditOutcome taken = line.PutCharacters(std::string(15, 'b'));
  EXPECT_FALSE(taken.beep);
  EXPECT_EQ(taken.first_changed, 240u);
  EXPECT_EQ(line.Text(), std::string(240, 'a') + std::string(15, 'b'));
  // On a full line the cursor index stands one past the last character.
  EXPECT_EQ(line.Cursor(), 255u);
}

}  // namespace
}  // namespace lapscope
