#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "console/field_rules.h"
#include "console/testing/console_rig.h"
#include "console/testing/key_sequences.h"
#include "errors/run_time_error.h"
#include "host/extended_codes.h"

namespace lapscope {
namespace {

const PcKey kHome = ExtendedKey(ext::kHome), kLeft = ExtendedKey(ext::kLeft), kIns = ExtendedKey(ext::kIns),
            kDel = ExtendedKey(ext::kDel), kUp = ExtendedKey(ext::kUp), kEnter{false, 13}, kCtrlC{false, 3},
            kCtrlT{false, 20};

// A console on the fakes with keys that arrive in batches: the first batch is
// waiting when the reading starts, each later one arrives during a wait. What
// the user saw of the cursor at each wait is kept.
class LineEditorTest : public ::testing::Test {
 protected:
  void Start(const ConsoleSetup& setup) {
    rig_.emplace(setup);
    rig_->keys.on_wait = [this] {
      seen_.push_back(rig_->display.last_cursor);
      if (next_ < batches_.size()) {
        for (PcKey k : batches_[next_++]) rig_->keys.keys.push_back(k);
      } else if (rig_->console.State().input_route == InputRoute::Stream) {
        rig_->keys.stream_ends = true;
      } else {
        throw std::runtime_error("the editor waits for a key that never comes");
      }
    };
  }

  std::string Read(std::vector<Keys> batches, const FieldRulesFn& rules = ApplyFieldRules) {
    batches_ = std::move(batches);
    next_ = 0;
    if (!batches_.empty()) {
      for (PcKey k : batches_[next_++]) rig_->keys.keys.push_back(k);
    }
    return ReadInputLine(
        rig_->console, [this] { ++break_checks_; }, rules);
  }

  ConsoleRig& rig() { return *rig_; }
  CursorPos Cursor() { return rig_->console.GetCursor(); }

  std::optional<ConsoleRig> rig_;
  std::vector<Keys> batches_;
  std::size_t next_ = 0;
  std::vector<CursorView> seen_;
  int break_checks_ = 0;
};

TEST_F(LineEditorTest, TypedLineStaysOnScreenAndTheCursorGoesBelowIt) {
  Start(ScreenSetup());
  EXPECT_EQ(Read({Type("abc") + kEnter}), "abc");
  EXPECT_EQ(rig().Row(1), "? abc");
  EXPECT_EQ(Cursor(), (CursorPos{2, 1}));
  EXPECT_FALSE(rig().console.State().cursor_visible);
}

TEST_F(LineEditorTest, EditingAcrossTheRowBoundaryAtTheBottomScrolls) {
  Start(ScreenSetup(80, {24, 1}));
  rig().console.SetCursor(20, 1);
  rig().console.PrintText("above");
  rig().console.SetCursor(24, 1);
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += "0123456789";
  // 100 characters: the 79th goes to a new bottom row; then two deleted at
  // the start pull the rest back across the boundary.
  const std::string value = Read({Keys{}, Type(digits), Keys{kHome, kDel, kDel}, Keys{kEnter}});
  EXPECT_EQ(value, digits.substr(2));
  EXPECT_EQ(rig().Row(18), "above");
  EXPECT_EQ(rig().Row(22), "? " + digits.substr(2, 78));
  EXPECT_EQ(rig().Row(23), digits.substr(80, 20));
  EXPECT_EQ(rig().Row(24), "");
  EXPECT_EQ(Cursor(), (CursorPos{24, 1}));
  // The waits: the empty line, after the typing (on the new bottom row), after the deletes.
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].row, 24);
  EXPECT_EQ(seen_[0].col, 3);
  EXPECT_EQ(seen_[1].row, 24);
  EXPECT_EQ(seen_[1].col, 23);
  EXPECT_EQ(seen_[2].row, 23);
  EXPECT_EQ(seen_[2].col, 3);
}

TEST_F(LineEditorTest, KeysWorkAcrossTheRowBoundary) {
  Start(ScreenSetup());
  const std::string first(78, 'x');
  // Left from column 1 of row 2 goes to column 80 of row 1.
  const std::string value = Read({Type(first + "ab"), Keys{kLeft, kLeft, kLeft}, Type("Y"), Keys{kEnter}});
  EXPECT_EQ(value, std::string(77, 'x') + "Yab");
  EXPECT_EQ(rig().Row(1), "? " + std::string(77, 'x') + "Y");
  EXPECT_EQ(rig().Row(2), "ab");
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[1].row, 1);
  EXPECT_EQ(seen_[1].col, 80);
  EXPECT_EQ(seen_[2].row, 2);
  EXPECT_EQ(seen_[2].col, 1);
  // Enter on an earlier row still ends the row below the last row of the line.
  EXPECT_EQ(Cursor(), (CursorPos{3, 1}));
}

TEST_F(LineEditorTest, LineEndingOnTheLastColumnEndsWithoutAnEmptyRow) {
  Start(ScreenSetup(80, {24, 1}));
  EXPECT_EQ(Read({Type(std::string(78, 'q')), Keys{kEnter}}), std::string(78, 'q'));
  EXPECT_EQ(rig().Row(23), "? " + std::string(78, 'q'));
  EXPECT_EQ(Cursor(), (CursorPos{24, 1}));
}

TEST_F(LineEditorTest, PromptInTheLastColumnsStartsTheLineOnTheNextRow) {
  Start(ScreenSetup(80, {1, 79}));
  EXPECT_EQ(Read({Keys{}, Type("ab"), Keys{kLeft}, Type("X"), Keys{kEnter}}), "aX");
  EXPECT_EQ(RowText(rig().console.Grid(), 1).substr(78), "? ");
  EXPECT_EQ(rig().Row(2), "aX");
  // The empty line: the pending column, shown on column 80; then on row 2.
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[0].row, 1);
  EXPECT_EQ(seen_[0].col, 80);
  EXPECT_EQ(seen_[1].row, 2);
  EXPECT_EQ(seen_[1].col, 3);
  EXPECT_EQ(seen_[3].row, 2);
  EXPECT_EQ(seen_[3].col, 3);
}

TEST_F(LineEditorTest, ShorterLineBlanksWhatItNoLongerCovers) {
  Start(ScreenSetup(40));
  const std::string value = Read({Type(std::string(50, 'z')), Keys{{false, 27}}, Type("ok"), Keys{kEnter}});
  EXPECT_EQ(value, "ok");
  EXPECT_EQ(rig().Row(1), "? ok");
  EXPECT_EQ(rig().Row(2), "");
}

TEST_F(LineEditorTest, CursorShapeFollowsTheInsertFlagAndShowsOnlyWhileWaiting) {
  Start(ScreenSetup());
  Read({Keys{}, Type("ab"), Keys{kIns}, Type("c"), Keys{kLeft}, Keys{kEnter}});
  ASSERT_EQ(seen_.size(), 5u);
  const CursorShape expected[] = {CursorShape::Underline, CursorShape::Underline, CursorShape::Block,
                                  CursorShape::Block, CursorShape::Underline};
  const int cols[] = {3, 5, 5, 6, 5};
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_TRUE(seen_[i].visible);
    EXPECT_EQ(seen_[i].shape, expected[i]);
    EXPECT_EQ(seen_[i].col, cols[i]);
  }
  EXPECT_FALSE(rig().console.State().cursor_visible);
  // One before each of the 6 keys, and before each of the 5 waits both the
  // look for a key and the wait itself.
  EXPECT_EQ(break_checks_, 6 + 5 * 2);
}

TEST_F(LineEditorTest, RejectedLineGetsRedoFromStartAndAFreshLine) {
  Start(ScreenSetup());
  EXPECT_EQ(Read({Type("a,b") + kEnter, Type("x") + kEnter}), "x");
  EXPECT_EQ(rig().Row(1), "? a,b");
  EXPECT_EQ(rig().Row(2), "");
  EXPECT_EQ(rig().Row(3), "Redo from start");
  EXPECT_EQ(rig().Row(4), "? x");
  EXPECT_EQ(Cursor(), (CursorPos{5, 1}));
}

TEST_F(LineEditorTest, FreshReadingAfterRedoIsInOverwriteMode) {
  Start(ScreenSetup());
  // Insert mode does not survive into the new reading, nor the old text.
  EXPECT_EQ(Read({Type(",") + kIns + kEnter, Type("ab") + kHome + Type("X") + kEnter}), "Xb");
}

TEST_F(LineEditorTest, ValueThatCannotBeStoredGetsOutOfStringSpace) {
  Start(ScreenSetup());
  int calls = 0;
  const FieldRulesFn failing_once = [&calls](std::string_view line) -> std::optional<std::string> {
    if (calls++ == 0) throw std::bad_alloc();
    return ApplyFieldRules(line);
  };
  EXPECT_EQ(Read({Type("abc") + kEnter, Type("abc") + kEnter}, failing_once), "abc");
  EXPECT_EQ(rig().Row(1), "? abc");
  EXPECT_EQ(rig().Row(2), "");
  EXPECT_EQ(rig().Row(3), "Out of string space");
  EXPECT_EQ(rig().Row(4), "Redo from start");
  EXPECT_EQ(rig().Row(5), "? abc");
}

TEST_F(LineEditorTest, CtrlCLeavesTheCursorAfterTheTypedText) {
  Start(ScreenSetup());
  try {
    Read({Type("abcdef") + kHome + kCtrlC});
    FAIL() << "no break";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, ProgramEnd::Kind::Break);
  }
  EXPECT_EQ(Cursor(), (CursorPos{1, 9}));
  rig().console.WriteStraight("*Break*");
  EXPECT_EQ(rig().Row(1), "? abcdef*Break*");
}

TEST_F(LineEditorTest, BreakFromTheCheckLeavesTheCursorAfterTheTypedText) {
  Start(ScreenSetup());
  rig().keys.PushText("abc");
  rig().keys.PushExtended(ext::kHome);
  const auto check = [this] {
    if (rig().keys.keys.empty()) throw ProgramEnd{ProgramEnd::Kind::Break};
  };
  EXPECT_THROW(ReadInputLine(rig().console, check), ProgramEnd);
  EXPECT_EQ(Cursor(), (CursorPos{1, 6}));
}

// Keys that never run dry (an endless stream, a flood of typed keys) hold
// nothing back: the check comes before every key, and a Break from it keeps
// the characters taken so far, the group not yet put in included.
TEST_F(LineEditorTest, TheCheckComesBeforeEveryKeyThoughKeysKeepComing) {
  Start(ScreenSetup());
  EXPECT_EQ(Read({Type(std::string(300, 'a')) + kEnter}), std::string(252, 'a'));
  EXPECT_EQ(break_checks_, 301);

  rig().console.ClearScreen();
  rig().keys.PushText("abcdefgh\r");
  int checks = 0;
  const auto check = [&checks] {
    if (++checks == 5) throw ProgramEnd{ProgramEnd::Kind::Break};
  };
  EXPECT_THROW(ReadInputLine(rig().console, check), ProgramEnd);
  EXPECT_EQ(rig().Row(1), "? abcd");
  EXPECT_EQ(Cursor(), (CursorPos{1, 7}));
  EXPECT_EQ(rig().keys.keys.size(), 5u) << "keys taken past the Break";
}

TEST_F(LineEditorTest, EndOfTheInputStreamIsInputPastEndOfFile) {
  Start(StreamSetup());
  try {
    Read({Type("abc") + kLeft});
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), Number(ErrorCode::InputPastEndOfFile));
  }
  EXPECT_EQ(Cursor(), (CursorPos{1, 6}));
  EXPECT_EQ(rig().Stream(), "? abc");
}

TEST_F(LineEditorTest, StreamOutputGetsACleanTranscript) {
  Start(StreamSetup());
  EXPECT_EQ(Read({Type("ab") + kLeft + Type("X") + kEnter}), "aX");
  EXPECT_EQ(rig().Stream(), "? aX\r\n");
  EXPECT_EQ(rig().Row(1), "? aX");
  // The echo is back for whatever follows.
  rig().console.PrintChar('z');
  EXPECT_EQ(rig().Stream(), "? aX\r\nz");
}

TEST_F(LineEditorTest, StreamTranscriptOfARejectedLine) {
  Start(StreamSetup());
  EXPECT_EQ(Read({Type("\"x\" y") + Keys{{false, 8}} + Type("z") + kEnter, Type("ok\r")}), "ok");
  EXPECT_EQ(rig().Stream(), "? \"x\" z\r\n\r\nRedo from start\r\n? ok\r\n");
}

TEST_F(LineEditorTest, StreamTranscriptOfABreak) {
  Start(StreamSetup());
  EXPECT_THROW(Read({Type("ab") + kCtrlC}), ProgramEnd);
  rig().console.WriteStraight("*Break*");
  EXPECT_EQ(rig().Stream(), "? ab*Break*");
}

TEST_F(LineEditorTest, StreamInputBytesAreKeys) {
  Start(StreamSetup());
  // 27 Esc, 9 Tab (6 spaces), 8 Backspace twice, 29 Left, 10 nothing, 13 Enter.
  EXPECT_EQ(Read({Type("zz\033ab\x09\x08\x08\x1D"
                       "c\x0A\r")}),
            "ab   c");
}

TEST_F(LineEditorTest, WaitingCharactersGoInByGroupsOfSixteen) {
  Start(ScreenSetup());
  // 250 in the line, then 17 waiting: the group of 16 is refused whole with
  // one bell, the 17th starts a group of its own and fits.
  const std::string value = Read({Type(std::string(250, 'a')), Type(std::string(17, 'b')), Keys{kEnter}});
  EXPECT_EQ(value, std::string(250, 'a') + "b");
  EXPECT_EQ(rig().display.bells, 1);
}

// The groups are the keyboard buffer's rule: a stream's bytes go in one at a
// time, each byte past the 255th rings once, and the line is the same
// however the bytes arrived.
TEST_F(LineEditorTest, AStreamFillsTheLineTo255HoweverFastItsBytesCome) {
  struct GroupCase {
    InputRoute route;
    std::size_t typed;
    std::size_t kept;
    int bells;
  };
  const GroupCase kCases[] = {
      {InputRoute::Keyboard, 256, 240, 1}, {InputRoute::Keyboard, 300, 252, 3},
      {InputRoute::Stream, 256, 255, 1},   {InputRoute::Stream, 260, 255, 5},
      {InputRoute::Stream, 300, 255, 45},
  };
  for (const GroupCase& c : kCases) {
    for (const bool at_once : {true, false}) {
      SCOPED_TRACE(std::string(c.route == InputRoute::Stream ? "stream" : "keyboard") + ", " +
                   std::to_string(c.typed) + (at_once ? " bytes waiting at once" : " bytes one by one"));
      Start(ConsoleSetup{OutputRoute::Screen, c.route, 80, {}});
      std::vector<Keys> batches;
      if (at_once) {
        batches.push_back(Type(std::string(c.typed, 'a')));
      } else {
        for (std::size_t i = 0; i < c.typed; ++i) batches.push_back(Type("a"));
      }
      batches.push_back(Keys{kEnter});
      EXPECT_EQ(Read(batches).size(), c.route == InputRoute::Stream || at_once ? c.kept : 255u);
      EXPECT_EQ(rig().display.bells, c.route == InputRoute::Stream || at_once ? c.bells : int(c.typed - 255));
    }
  }
}

TEST_F(LineEditorTest, WaitingCharactersGoInBeforeTheEditingKeyBehindThem) {
  Start(ScreenSetup());
  EXPECT_EQ(Read({Type("abc") + kHome + Type("X") + kEnter}), "Xbc");
}

TEST_F(LineEditorTest, BellKeysAndCtrlT) {
  Start(ScreenSetup());
  EXPECT_EQ(Read({Keys{kUp, ExtendedKey(ext::kF1), kCtrlT} + Type("a") + kEnter}), "a");
  EXPECT_EQ(rig().display.bells, 1);
  EXPECT_EQ(rig().Row(25).substr(0, 9), "1       2");
  EXPECT_TRUE(rig().console.State().key_labels);
}

}  // namespace
}  // namespace lapscope
