// The prompt's line editor in a real terminal, driven by the keys a user
// presses (tmux key names, so the terminal's own sequences): each editing
// key's effect on the line and the cursor, the name the check then reports,
// the bell, the cursor shapes, lines longer than a row, the bottom of the
// screen, and Ctrl+C.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"
#include "prompt_screen_waits.h"

namespace lapscope_e2e {
namespace {

using LineEditorKeysTest = LapscopeE2eTest;

// One step of typing: text typed as it is when it starts with '=', else one
// tmux key name.
using Step = std::string;

void Press(TmuxSession& tmux, const Step& step) {
  if (!step.empty() && step[0] == '=') {
    tmux.SendLiteral(step.substr(1));
  } else {
    tmux.SendKeys({step});
  }
}

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  std::string line;   // the edit line afterwards
  size_t index;       // the cursor index afterwards
  std::string value;  // the name that Enter then hands to the check
};

void PrintTo(const KeyCase& key_case, std::ostream* out) { *out << key_case.name; }

// A case whose last key should change nothing ends in a typed character, so
// that the wait sees the key handled and shows where the cursor was left.
const KeyCase kKeyCases[] = {
    {"HomeThenDeleteRemovesFirst", {"=abcdef", "Home", "DC"}, "bcdef", 0, "bcdef"},
    {"DeleteAtEndDoesNothing", {"=abc", "DC", "=Z"}, "abcZ", 4, "abcZ"},
    {"OverwriteReplacesUnderCursor", {"=abc", "Home", "=X"}, "Xbc", 1, "Xbc"},
    {"InsertPutsCharacterBefore", {"=ab", "Left", "IC", "=X"}, "aXb", 2, "aXb"},
    {"InsertTwiceIsOverwrite", {"=abc", "Home", "IC", "IC", "=Z"}, "Zbc", 1, "Zbc"},
    {"LeftAfterInsertIsOverwriteAgain", {"=abcd", "Home", "Right", "IC", "=X", "Left", "=Y"}, "aYbcd", 2, "aYbcd"},
    {"TabAtIndex3PutsFiveSpaces", {"=abc", "Tab"}, "abc     ", 8, "abc"},
    {"TabAtIndex8PutsEightSpaces", {"=abcdefgh", "Tab"}, "abcdefgh        ", 16, "abcdefgh"},
    {"TabSpacesStayBeforeText", {"=abc", "Tab", "=Z"}, "abc     Z", 9, "abc     Z"},
    {"EscapeClearsLine", {"=abc", "Escape"}, "", 0, ""},
    {"EscapeThenTypeStartsAtPrompt", {"=abc", "Escape", "=de"}, "de", 2, "de"},
    {"EscapeLeavesOverwrite", {"=abc", "Left", "IC", "Escape", "=de", "Home", "=X"}, "Xe", 1, "Xe"},
    {"CtrlEndErasesToEnd", {"=abcdef", "Home", "Right", "Right", "C-End"}, "ab", 2, "ab"},
    {"CtrlRightFromStartStopsAtNextWord", {"=ab  cd", "Home", "C-Right"}, "ab  cd", 4, "ab  cd"},
    {"CtrlLeftFromEndStopsAtWordStart", {"=ab  cd", "C-Left"}, "ab  cd", 4, "ab  cd"},
    {"CtrlLeftTwiceReachesStart", {"=ab  cd", "C-Left", "C-Left"}, "ab  cd", 0, "ab  cd"},
    {"CtrlRightPassesDotAsSeparator", {"=v1.trk", "Home", "C-Right"}, "v1.trk", 3, "v1.trk"},
    {"EndAfterHome", {"=abcdef", "Home", "End", "=X"}, "abcdefX", 7, "abcdefX"},
    {"BackspaceRemovesBeforeCursor", {"=abcd", "Left", "BSpace"}, "abd", 2, "abd"},
    {"BackspaceAtStartRemovesUnderCursor", {"=abc", "Home", "BSpace"}, "bc", 0, "bc"},
    {"RightAtEndAppendsSpace", {"=ab", "Right"}, "ab ", 3, "ab"},
    {"RightAtEndThenText", {"=ab", "Right", "=c"}, "ab c", 4, "ab c"},
    {"RightMovesWithinLine", {"=abc", "Home", "Right", "=X"}, "aXc", 2, "aXc"},
    {"LeftAtStartDoesNothing", {"=abc", "Home", "Left", "=X"}, "Xbc", 1, "Xbc"},
    {"UpChangesNothing", {"=abc", "Left", "Up", "=Z"}, "abZ", 3, "abZ"},
    {"DownChangesNothing", {"=abc", "Left", "Down", "=Z"}, "abZ", 3, "abZ"},
    {"F1ChangesNothing", {"=abc", "Left", "F1", "=Z"}, "abZ", 3, "abZ"},
    {"QuotedValueKeepsCommaAndSpace", {"=\"my, file\""}, "\"my, file\"", 10, "my, file"},
    {"SpacesAroundValueAreDropped", {"=   v.trk   "}, "   v.trk   ", 11, "v.trk"},
    // A character is never a command: the glyphs of Esc (the section sign,
    // 21, and the left arrow, 27), Enter (the note, 13) and Backspace (8).
    {"SectionSignIsNoEsc", {"=abc\u00A7"}, "abc", 3, "abc"},
    {"LeftArrowIsNoEsc", {"=abc\u2190d"}, "abcd", 4, "abcd"},
    {"NoteIsNoEnter", {"=ab\u266Acd"}, "abcd", 4, "abcd"},
    {"InverseBulletIsNoBackspace", {"=abc\u25D8"}, "abc", 3, "abc"},
};

class LineEditorKeyCaseTest : public LapscopeE2eTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LineEditorKeyCaseTest, KeysGiveLineCursorAndCheckedName) {
  const KeyCase& key_case = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));

  for (const Step& step : key_case.steps) {
    Press(*tmux, step);
    if (step == "Escape") {
      // A lone ESC is told from the start of a key sequence by the quiet
      // after it: nothing more is typed until it has acted.
      ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, kFirstPromptRow, "", 0); }))
          << "Escape did not clear the line\n"
          << tmux->last_snapshot().Dump();
    }
  }
  ASSERT_TRUE(tmux->WaitFor([&](const PaneSnapshot& s) {
    return ShowsEditLine(s, kFirstPromptRow, key_case.line, key_case.index);
  })) << DescribeEditLine(key_case.line, key_case.index)
      << "\n"
      << tmux->last_snapshot().Dump();

  tmux->SendKeys({"Enter"});
  EXPECT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, key_case.value, kPressContinue)))
      << "expected the not-found screen of [" << key_case.value << "]\n"
      << tmux->last_snapshot().Dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorKeyCaseTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// What the program writes to the pane, byte for byte, as tmux reads it:
// bells and cursor shapes leave nothing on the screen to look at.
class PaneOutput {
 public:
  PaneOutput(TmuxSession& tmux, std::filesystem::path file) : file_(std::move(file)) {
    tmux.Tmux({"pipe-pane", "-o", "cat >> " + ShellQuote(file_.string())});
  }

  std::string Read() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Polls the file until the predicate holds of its bytes.
  bool WaitFor(const std::function<bool(const std::string&)>& holds,
               std::chrono::milliseconds timeout = kDefaultWait) const {
    return PollUntil([&] { return holds(Read()); }, timeout);
  }

 private:
  std::filesystem::path file_;
};

// The parameter of the last cursor-shape sequence (CSI n SP q) in the bytes;
// -1 when there is none.
int LastCursorShape(const std::string& bytes) {
  for (size_t at = bytes.rfind(" q"); at != std::string::npos && at > 0; at = bytes.rfind(" q", at - 1)) {
    size_t digits = at;
    while (digits > 0 && bytes[digits - 1] >= '0' && bytes[digits - 1] <= '9') --digits;
    if (digits < at && digits >= 2 && bytes.compare(digits - 2, 2, "\x1b[") == 0) {
      return std::stoi(bytes.substr(digits, at - digits));
    }
  }
  return -1;
}

// The bells rung: BEL bytes other than the ends of operating system
// commands (ESC ] ... BEL), which lapscope ends so.
size_t Bells(const std::string& bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\x1b]") == 0) {
      i = bytes.find('\a', i);
      if (i == std::string::npos) break;
    } else if (bytes[i] == '\a') {
      ++count;
    }
  }
  return count;
}

// Up sounds the bell and F1 is silent; the typed marker after each shows
// that the key was handled and changed nothing.
TEST_F(LineEditorKeysTest, UpRingsBellF1IsSilent) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  PaneOutput output(*tmux, work_dir().parent_path() / "pane.out");
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  tmux->SendLiteral("abc");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, 6, "abc", 3); }))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(output.WaitFor([](const std::string& b) { return b.find("abc") != std::string::npos; }));
  EXPECT_EQ(Bells(output.Read()), 0u) << "a bell before any key that rings it";

  tmux->SendKeys({"Up"});
  tmux->SendLiteral("~");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, 6, "abc~", 4); }))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(output.WaitFor([](const std::string& b) { return b.find('~') != std::string::npos; }));
  EXPECT_EQ(Bells(output.Read()), 1u) << "Up must ring the bell once";

  tmux->SendKeys({"F1"});
  tmux->SendLiteral("!");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, 6, "abc~!", 5); }))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(output.WaitFor([](const std::string& b) { return b.find('!') != std::string::npos; }));
  EXPECT_EQ(Bells(output.Read()), 1u) << "F1 must be silent";
}

// The shape is the insert flag: an underline (4) in overwrite mode, a block
// (2) in insert mode; the terminal's default (0) once the program has ended.
TEST_F(LineEditorKeysTest, CursorShapeFollowsInsertFlag) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  PaneOutput output(*tmux, work_dir().parent_path() / "pane.out");
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  auto shape_is = [&](int shape) {
    return output.WaitFor([shape](const std::string& b) { return LastCursorShape(b) == shape; });
  };
  EXPECT_TRUE(shape_is(4)) << "overwrite mode at the start; last shape " << LastCursorShape(output.Read());
  tmux->SendLiteral("ab");
  tmux->SendKeys({"Left", "IC"});
  EXPECT_TRUE(shape_is(2)) << "insert mode; last shape " << LastCursorShape(output.Read());
  tmux->SendKeys({"Left"});
  EXPECT_TRUE(shape_is(4)) << "Left switches insert mode off; last shape " << LastCursorShape(output.Read());
  tmux->SendKeys({"IC"});
  EXPECT_TRUE(shape_is(2)) << LastCursorShape(output.Read());
  tmux->SendKeys({"C-End"});
  EXPECT_TRUE(shape_is(4)) << "Ctrl+End switches insert mode off; last shape "
                           << LastCursorShape(output.Read());
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, 6, "", 0); }))
      << tmux->last_snapshot().Dump();
  tmux->SendLiteral("quit");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText("rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(shape_is(0)) << "the terminal's default shape at the end; last shape "
                           << LastCursorShape(output.Read());
}

std::string HundredCharacters() {
  std::string line;
  for (int i = 0; i < 10; ++i) line += "0123456789";
  return line;
}

void PressTimes(TmuxSession& tmux, std::string_view key, int times) {
  for (int i = 0; i < times; ++i) tmux.SendKeys({key});
}

// A line of 100 characters runs on from row 6 into row 7; the cursor keys
// and the editing keys work across the boundary of the two rows.
TEST_F(LineEditorKeysTest, LongLineWrapsAndStaysEditableAcrossRows) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  const std::string line = HundredCharacters();
  auto shows = [&](const std::string& text, size_t index) {
    return tmux->WaitFor([&](const PaneSnapshot& s) { return ShowsEditLine(s, 6, text, index); });
  };

  tmux->SendLiteral(line);
  ASSERT_TRUE(shows(line, 100)) << DescribeEditLine(line, 100) << "\n" << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(7), line.substr(78)) << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().cursor.row, 7);
  EXPECT_EQ(tmux->last_snapshot().cursor.column, 23);

  // Index 78 is the first cell of row 7, index 77 the last of row 6.
  PressTimes(*tmux, "Left", 22);
  ASSERT_TRUE(shows(line, 78)) << DescribeEditLine(line, 78) << "\n" << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Left"});
  ASSERT_TRUE(shows(line, 77)) << DescribeEditLine(line, 77) << "\n" << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().cursor.row, 6);
  EXPECT_EQ(tmux->last_snapshot().cursor.column, 80);

  // Inserted on the last cell of row 6: the rest moves over to row 7.
  tmux->SendKeys({"IC"});
  tmux->SendLiteral("X");
  std::string inserted = line.substr(0, 77) + "X" + line.substr(77);
  ASSERT_TRUE(shows(inserted, 78)) << DescribeEditLine(inserted, 78) << "\n" << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(6), "? " + line.substr(0, 77) + "X");
  EXPECT_EQ(tmux->last_snapshot().Row(7), line.substr(77));

  // Backspace from row 7 takes the X on row 6 back out.
  tmux->SendKeys({"BSpace"});
  ASSERT_TRUE(shows(line, 77)) << DescribeEditLine(line, 77) << "\n" << tmux->last_snapshot().Dump();

  // Delete on the last cell of row 6 pulls row 7 back by one.
  tmux->SendKeys({"DC"});
  std::string deleted = line.substr(0, 77) + line.substr(78);
  ASSERT_TRUE(shows(deleted, 77)) << DescribeEditLine(deleted, 77) << "\n" << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(6), "? " + line.substr(0, 77) + line.substr(78, 1));
  EXPECT_EQ(tmux->last_snapshot().Row(7), line.substr(79));

  // Right steps back over the boundary; Home goes to row 6, End to row 7.
  tmux->SendKeys({"Right"});
  ASSERT_TRUE(shows(deleted, 78)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Home"});
  ASSERT_TRUE(shows(deleted, 0)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"End"});
  ASSERT_TRUE(shows(deleted, 99)) << tmux->last_snapshot().Dump();

  // Ctrl+End from row 6 blanks what was on row 7.
  // (50 characters, so that the not-found row still has room for the rest.)
  PressTimes(*tmux, "Left", 49);
  ASSERT_TRUE(shows(deleted, 50)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"C-End"});
  ASSERT_TRUE(shows(deleted.substr(0, 50), 50)) << tmux->last_snapshot().Dump();

  tmux->SendKeys({"Enter"});
  EXPECT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, deleted.substr(0, 50), kPressContinue)))
      << tmux->last_snapshot().Dump();
}

// Six rejected lines bring the prompt down to row 24, the last row of the
// scrolling region: a line running past it scrolls rows 1 to 24 up, and
// row 25, outside the region, stays blank. On a terminal of 24 rows row 24
// is its last row, and the same scroll moves the whole terminal.
using LineEditorBottomTest = TerminalRowsTest;

TEST_P(LineEditorBottomTest, LongLineOnLastRowScrollsRegionOnly) {
  auto tmux = StartSession(80, rows());
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  for (int cycle = 1; cycle <= 6; ++cycle) {
    tmux->SendLiteral("a,b");
    tmux->SendKeys({"Enter"});
    int prompt_row = kFirstPromptRow + 3 * cycle;
    ASSERT_TRUE(tmux->WaitFor([&](const PaneSnapshot& s) {
      return s.Row(prompt_row - 1) == "Redo from start" && ShowsEditLine(s, prompt_row, "", 0);
    })) << "cycle "
        << cycle << "\n"
        << tmux->last_snapshot().Dump();
  }
  EXPECT_EQ(tmux->last_snapshot().Row(1), kBanner) << tmux->last_snapshot().Dump();

  const std::string line = HundredCharacters();
  tmux->SendLiteral(line);
  ASSERT_TRUE(tmux->WaitFor([&](const PaneSnapshot& s) { return ShowsEditLine(s, 23, line, 100); }))
      << DescribeEditLine(line, 100) << " from row 23\n"
      << tmux->last_snapshot().Dump();
  PaneSnapshot scrolled = tmux->last_snapshot();
  std::vector<std::string> expected = {notice, "", std::string(kPromptLine), ""};
  for (int cycle = 0; cycle < 6; ++cycle) {
    expected.insert(expected.end(), {"? a,b", "", "Redo from start"});
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(scrolled.Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1 << "\n"
                                                                  << scrolled.Dump();
  }
  if (rows() >= 25) {
    EXPECT_EQ(scrolled.Row(25), "") << scrolled.Dump();
  }

  // Back across the boundary at the bottom: index 77 is the last cell of
  // row 23.
  PressTimes(*tmux, "Left", 23);
  tmux->SendLiteral("X");
  std::string replaced = line.substr(0, 77) + "X" + line.substr(78);
  ASSERT_TRUE(tmux->WaitFor([&](const PaneSnapshot& s) { return ShowsEditLine(s, 23, replaced, 78); }))
      << DescribeEditLine(replaced, 78) << " from row 23\n"
      << tmux->last_snapshot().Dump();
  if (rows() >= 25) {
    EXPECT_EQ(tmux->last_snapshot().Row(25), "") << tmux->last_snapshot().Dump();
  }
  EXPECT_EQ(tmux->last_snapshot().Row(1), notice) << "scrolled once only\n" << tmux->last_snapshot().Dump();

  tmux->SendKeys({"Enter"});
  EXPECT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, replaced, kPressContinue)))
      << tmux->last_snapshot().Dump();
}

LAPSCOPE_AT_25_AND_24_ROWS(LineEditorBottomTest);

// Ctrl+C in the middle of a line: the cursor goes to its end, "*Break*"
// follows the text on that row, the closing line comes below, a key ends the
// run without the farewell, and the terminal's modes are as before.
TEST_F(LineEditorKeysTest, CtrlCBreaksAfterTypedTextAndRestoresTerminal) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("before=$(stty -g)");
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));

  tmux->SendLiteral("abc");
  tmux->SendKeys({"Home", "Right"});
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return ShowsEditLine(s, 6, "abc", 1); }))
      << tmux->last_snapshot().Dump();
  tmux->SendKeys({"C-c"});
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(6) == "? abc*Break*" && s.Row(7) == "Hit any key to return to system";
  })) << tmux->last_snapshot().Dump();
  EXPECT_FALSE(tmux->last_snapshot().Contains("rc=")) << "ended before the closing key\n"
                                                      << tmux->last_snapshot().Dump();

  // Keys pressed during the short pause before the closing wait are thrown
  // away: the key goes in once the program waits for it.
  ASSERT_TRUE(PressAtKeyWait(*tmux, "Space")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForText("rc=")) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  EXPECT_EQ(after.Row(6), "? abc*Break*") << after.Dump();
  EXPECT_EQ(after.Row(7), "Hit any key to return to system") << after.Dump();
  EXPECT_EQ(after.Row(8), "rc=0") << after.Dump();
  EXPECT_FALSE(after.Contains(kFarewell)) << after.Dump();

  tmux->Run("clear; [ \"$before\" = \"$(stty -g)\" ] && echo MODES-SAME || echo MODES-DIFFER");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Contains("MODES-SAME") || s.Contains("MODES-DIFFER");
  })) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("MODES-SAME")) << tmux->last_snapshot().Dump();
}

}  // namespace
}  // namespace lapscope_e2e
