/*
 * Exercises the console from its start state to Finish: cursor placement, keys from a keyboard or
 * a stream, the frames sent to the display, and bytes written straight to the output. Keys are
 * queued in a fake source, console calls run, and the tests then read the grid, the sink's bytes
 * and the counts of waits, flushes and frames. The counts matter as much as the text, since they
 * show when the console sleeps, hands bytes over or redraws. Tables of cases run a fresh rig per
 * case, so no scroll, pending column or gathered byte carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/console_rig.h"
#include "errors/run_time_error.h"
#include "host/extended_codes.h"

namespace lapscope {
namespace {

using std::string_literals::operator""s;

// The first screen operation of a run, one per case.
struct FirstOperation {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing.
  void (*run)(Console&);
};

// From row 24 none of these scrolls by itself, so a count of 1 after one of them is the scroll
// owed at start. Even printing the empty text has to pay it.
const std::vector<FirstOperation> kFirstOperations = {
    {"PrintChar", [](Console& c) { c.PrintChar('A'); }},
    {"PrintText", [](Console& c) { c.PrintText("A"); }},
    {"PrintText of the empty text", [](Console& c) { c.PrintText(""); }},
    {"ClearScreen", [](Console& c) { c.ClearScreen(); }},
    {"SetCursor", [](Console& c) { c.SetCursor(24, 1); }},
    {"ToggleKeyLabels", [](Console& c) { c.ToggleKeyLabels(); }},
    {"WriteStraight", [](Console& c) { c.WriteStraight("A"); }},
    {"Finish", [](Console& c) { c.Finish(); }},
};

TEST(ConsoleStart, FromRow25TheRegionScrollsOnceBeforeTheFirstScreenOperation) {
  for (const FirstOperation& op : kFirstOperations) {
    for (const int width : {80, 40}) {
      ConsoleRig rig(ScreenSetup(width, {25, 1}));
      // Row 25 is clamped to 24, the last row of the scroll region, while the scroll itself stays
      // owed until an operation runs.
      EXPECT_EQ(rig.console.GetCursor(), (CursorPos{24, 1})) << op.name;
      EXPECT_EQ(rig.console.Grid().ScrollCount(), 0u) << op.name << ": scrolled at construction";
      op.run(rig.console);
      EXPECT_EQ(rig.console.Grid().ScrollCount(), 1u) << op.name << " at width " << width;
      // The first operation cleared the flag, so these two must find nothing owed.
      rig.console.SetCursor(5, 5);
      rig.console.PrintChar('B');
      EXPECT_EQ(rig.console.Grid().ScrollCount(), 1u) << op.name << ": scrolled twice";
    }
  }
}

TEST(ConsoleStart, OutputStartsRightBelowTheCommandLine) {
  ConsoleRig rig(ScreenSetup(80, {25, 1}));
  // The owed scroll comes first and "first" lands in row 24. Its line end scrolls again, which
  // lifts it to row 23 and leaves row 24 for "second": two scrolls in all.
  rig.console.PrintLine("first");
  rig.console.PrintText("second");
  // The grid holds none of what the terminal showed; the renderer moves that
  // content by replaying the scrolls.
  EXPECT_EQ(rig.console.Grid().ScrollCount(), 2u);
  EXPECT_EQ(rig.Row(23), "first");
  EXPECT_EQ(rig.Row(24), "second");
  EXPECT_EQ(rig.Row(25), "");
}

TEST(ConsoleStart, TakesTheCursorWhereItStoodAndNoScrollIsOwed) {
  struct Case {
    CursorPos start;
    CursorPos cursor;
  };
  // Column 200 is clamped to 81, the pending column W + 1, and 0,0 to 1,1. Printing 'A' at 3,81
  // wraps to row 4 without a scroll, and row 24 owes none, because only a start in row 25 does.
  const std::vector<Case> cases = {
      {{1, 1}, {1, 1}}, {{10, 5}, {10, 5}}, {{24, 1}, {24, 1}}, {{3, 200}, {3, 81}}, {{0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    ConsoleRig rig(ScreenSetup(80, c.start));
    EXPECT_EQ(rig.console.GetCursor(), c.cursor) << c.start.row << "," << c.start.col;
    rig.console.PrintChar('A');
    EXPECT_EQ(rig.console.Grid().ScrollCount(), 0u) << c.start.row << "," << c.start.col;
  }
  ConsoleRig rig(ScreenSetup(40));
  EXPECT_EQ(rig.console.Width(), 40);
  EXPECT_EQ(rig.console.Grid().Width(), 40);
  EXPECT_EQ(rig.console.Grid().Height(), 25);
  EXPECT_FALSE(rig.console.State().cursor_visible);
  EXPECT_FALSE(rig.console.State().key_labels);
  EXPECT_EQ(rig.console.State().scroll_top, 1);
  EXPECT_EQ(rig.console.State().scroll_bottom, 24);
}

TEST(SetCursor, ClampsToTheScreenAndWritesNothing) {
  struct Case {
    int width;
    CursorPos asked;
    CursorPos placed;
  };
  // Column W + 1 is a legal place (81 or 41); one further is pulled back to it, and rows are held
  // to 1 to 25.
  const std::vector<Case> cases = {
      {80, {0, 0}, {1, 1}},    {80, {25, 81}, {25, 81}}, {80, {26, 82}, {25, 81}},
      {80, {-5, 40}, {1, 40}}, {40, {5, 41}, {5, 41}},   {40, {5, 42}, {5, 41}},
  };
  for (const Case& c : cases) {
    ConsoleRig rig(StreamSetup(c.width));
    rig.console.PrintText("ab");
    rig.console.SetCursor(c.asked.row, c.asked.col);
    EXPECT_EQ(rig.console.GetCursor(), c.placed) << c.asked.row << "," << c.asked.col;
    EXPECT_EQ(rig.Stream(), "ab");
    // On the Stream route Column() is the stream's own count: 3 after "ab", wherever the cursor
    // was put.
    EXPECT_EQ(rig.console.Column(), 3);
    EXPECT_EQ(rig.console.Grid().ScrollCount(), 0u);
  }
}

TEST(SetCursor, EndsThePendingStateByPlacing) {
  ConsoleRig rig;
  rig.console.PrintText(std::string(80, 'x'));
  // The 80 characters left the cursor pending at column 81, where the next one would wrap to row
  // 2. Placing it on column 80 makes 'y' replace the last 'x' instead, and the row is pending
  // again.
  rig.console.SetCursor(1, 80);
  rig.console.PrintChar('y');
  EXPECT_EQ(rig.Row(1), std::string(79, 'x') + "y");
  EXPECT_EQ(rig.console.GetCursor(), (CursorPos{1, 81}));
}

struct KeyCase {
  const char* name;
  PcKey key;
  // A std::string and not a C string, because the text of an extended key begins with a zero byte.
  // The s suffix on those literals keeps what follows the zero.
  std::string text;
};

TEST(PollKeyKeyboard, ReturnsAtOnceWithTheKeyText) {
  // The leading zero alone tells some keys apart: Ctrl+C is the one byte 3, Ctrl+2 is 0 and then
  // 3. The second poll must give "", which shows that an extended key comes out whole in one call.
  const std::vector<KeyCase> cases = {
      {"F1", ExtendedKey(ext::kF1), "\0;"s},
      {"Up", ExtendedKey(ext::kUp), "\0H"s},
      {"Enter", {false, 13}, "\r"},
      {"Ctrl+C", {false, 3}, "\x03"},
      {"Ctrl+2", ExtendedKey(ext::kCtrl2), "\0\x03"s},
      {"a", {false, 'a'}, "a"},
      {"Esc", {false, 27}, "\x1b"},
      {"byte 255", {false, 255}, "\xff"},
  };
  for (const KeyCase& c : cases) {
    ConsoleRig rig;
    rig.keys.keys.push_back(c.key);
    EXPECT_EQ(rig.console.PollKey(), c.text) << c.name;
    EXPECT_EQ(rig.console.PollKey(), "") << c.name;
    EXPECT_EQ(rig.keys.waits, 0) << c.name;
  }
}

TEST(PollKeyKeyboard, NoKeyGivesTheEmptyTextWithoutWaiting) {
  ConsoleRig rig;
  EXPECT_EQ(rig.console.PollKey(), "");
  EXPECT_EQ(rig.keys.waits, 0);
  EXPECT_FALSE(rig.console.InputEnded());
}

TEST(PollKeyKeyboard, AKeyboardWhoseTerminalHungUpEndsTheProgram) {
  ConsoleRig rig;
  rig.keys.stream_ends = true;  // the fake's "no more keys, ever"
  EXPECT_TRUE(rig.console.InputEnded());
  // The Keyboard route asks whether the source has ended only after it found no key; without that
  // throw a program polling in a loop would get "" for ever.
  EXPECT_THROW(rig.console.PollKey(), ProgramEnd);
}

TEST(PollKeyKeyboard, KeysComeInTheOrderTyped) {
  ConsoleRig rig;
  rig.keys.PushText("ab");
  rig.keys.PushExtended(ext::kF1);
  EXPECT_EQ(rig.console.PollKey(), "a");
  EXPECT_EQ(rig.console.PollKey(), "b");
  EXPECT_EQ(rig.console.PollKey(), "\0;"s);
}

TEST(PollKeyStream, WaitsForAByte) {
  ConsoleRig rig(StreamSetup());
  int checks = 0;
  rig.console.SetCheckBreak([&checks] { ++checks; });
  // Pass 1 finds no key, runs the check and makes wait 1; pass 2 does the same, and wait 2
  // delivers 'q'; pass 3 takes it before reaching the check. Hence two waits and two checks, and
  // two flushes because WaitForKey flushes before it sleeps.
  rig.keys.on_wait = [&rig] {
    if (rig.keys.waits == 2) rig.keys.PushChar('q');
  };
  rig.console.PrintText("Press a key");
  EXPECT_EQ(rig.console.PollKey(), "q");
  EXPECT_EQ(rig.keys.waits, 2);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(rig.out.flushes, 2);  // the stream is handed over before each wait
  EXPECT_EQ(rig.display.frames, 0);
}

// Whoever drives both streams may wait for the output of what it sent before
// it sends more: what was printed is in the sink before any key is taken.
TEST(PollKeyStream, ThePrintedBytesReachTheSinkBeforeAKeyIsTaken) {
  struct Case {
    const char* name;
    void (*take)(Console&);
  };
  const Case cases[] = {
      {"PollKey", [](Console& c) { c.PollKey(); }},
      {"TakeKey", [](Console& c) { c.TakeKey(); }},
  };
  for (const Case& c : cases) {
    ConsoleRig rig(StreamSetup());
    // With a key already queued, no wait happens and so no flush. The bytes can reach the sink
    // only by the ReleaseStream at the head of PollKey and TakeKey.
    rig.keys.PushChar('k');
    rig.console.PrintText("Press a key");
    rig.console.PrintChar(13);
    EXPECT_EQ(rig.out.bytes, "") << c.name << ": gathered in the console until a key is taken";
    c.take(rig.console);
    EXPECT_EQ(rig.out.bytes, "Press a key\r\n") << c.name;
  }
}

// The texts add up to 34,890 bytes, more than eight times the 4096-byte buffer, so the buffer has
// to empty itself on the way. Less than one buffer may still be held at the end; unlike out.bytes,
// Stream() includes that rest.
TEST(StreamOutput, ALongOutputReachesTheSinkInOrderWithoutAKey) {
  ConsoleRig rig(StreamSetup());
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "line " + std::to_string(i);
    rig.console.PrintLine(text);
    rig.console.PrintChar(9);
    expected += text + "\r\n\t";
  }
  // Most of it went over on its own, each byte once, in order.
  EXPECT_GT(rig.out.bytes.size(), expected.size() - 4096);
  EXPECT_EQ(rig.Stream(), expected);
}

TEST(PollKeyStream, TheEndOfTheInputEndsTheProgram) {
  ConsoleRig rig(StreamSetup());
  rig.keys.PushChar('y');
  rig.keys.stream_ends = true;
  // PollKey tries to take a key before it asks for the end, so a byte queued ahead of the end is
  // still delivered. The next call finds the end before it would wait.
  EXPECT_EQ(rig.console.PollKey(), "y");
  EXPECT_TRUE(rig.console.InputEnded());
  try {
    rig.console.PollKey();
    ADD_FAILURE() << "PollKey returned at the end of the input";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, ProgramEnd::Kind::Orderly);
  }
  EXPECT_EQ(rig.keys.waits, 0);
}

// CheckBreak may end the wait; a Break pending when the stream ends is
// acted on, the end never seen.
TEST(PollKeyStream, CheckBreakMayEndTheWait) {
  // Both cases throw on the first pass. At the end of the input this depends on the check running
  // before InputEnded; in the other order the kind would be Orderly.
  for (const bool stream_ends : {false, true}) {
    SCOPED_TRACE(stream_ends ? "at the end of the input" : "while the input waits");
    ConsoleRig rig(StreamSetup());
    rig.keys.stream_ends = stream_ends;
    rig.console.SetCheckBreak([] { throw ProgramEnd{ProgramEnd::Kind::Break}; });
    try {
      rig.console.PollKey();
      ADD_FAILURE() << "PollKey returned without a key";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.kind, ProgramEnd::Kind::Break);
    }
  }
}

// Keys that keep coming leave no wait before which a frame would go out:
// the screen follows them as it follows long output.
TEST(TakeKey, KeysTakenWithoutAWaitBringFrames) {
  ConsoleRig rig;
  rig.display.frame_due = true;
  // The key of byte 0 is still a key: the loop below stops at an empty optional, not at a zero
  // code. With the last empty call, 2001 calls are counted one by one, which passes the 512 mark
  // three times (1536) and falls short of a fourth (2048).
  for (int i = 0; i < 2000; ++i) rig.keys.PushChar(0);
  while (rig.console.TakeKey()) {
  }
  EXPECT_GE(rig.display.frames, 3);
  EXPECT_LE(rig.display.frames, 4);
}

TEST(WaitForKey, ShowsAFrameThenSleeps) {
  ConsoleRig screen;
  screen.console.ShowCursor(CursorShape::Block);
  screen.console.PrintText("? ");
  screen.console.WaitForKey();
  EXPECT_EQ(screen.display.frames, 1);
  EXPECT_EQ(screen.keys.waits, 1);
  EXPECT_EQ(screen.display.LastRow(1).substr(0, 2), "? ");
  EXPECT_EQ(screen.display.last_cursor.row, 1);
  // "? " fills columns 1 and 2, so the frame shows the cursor in column 3, where the typing will
  // appear.
  EXPECT_EQ(screen.display.last_cursor.col, 3);
  EXPECT_TRUE(screen.display.last_cursor.visible);
  EXPECT_EQ(screen.display.last_cursor.shape, CursorShape::Block);

  ConsoleRig stream(StreamSetup());
  stream.console.WaitForKey();
  EXPECT_EQ(stream.display.frames, 0);
  EXPECT_EQ(stream.out.flushes, 1);
  EXPECT_EQ(stream.keys.waits, 1);
}

TEST(DiscardKeys, DropsEveryWaitingKey) {
  ConsoleRig rig;
  rig.keys.PushText("abc");
  rig.console.DiscardKeys();
  EXPECT_EQ(rig.console.PollKey(), "");
}

// The display gets min(column, W): the pending column 81 is shown on cell 80 and 41 on cell 40,
// while the console keeps its own column. A hidden cursor still carries its position in the frame.
TEST(CursorView, ShowsThePendingColumnOnTheLastCell) {
  struct Case {
    int width;
    CursorPos cursor;
    int shown_col;
  };
  for (const Case& c :
       std::vector<Case>{{80, {3, 81}, 80}, {80, {3, 80}, 80}, {40, {25, 41}, 40}, {40, {2, 1}, 1}}) {
    ConsoleRig rig(ScreenSetup(c.width));
    rig.console.SetCursor(c.cursor.row, c.cursor.col);
    rig.console.Flush();
    EXPECT_EQ(rig.display.last_cursor.row, c.cursor.row) << c.cursor.col;
    EXPECT_EQ(rig.display.last_cursor.col, c.shown_col) << c.cursor.col;
    EXPECT_FALSE(rig.display.last_cursor.visible);
  }
}

TEST(ShowCursor, IsVisibleOnlyUntilHideCursor) {
  ConsoleRig rig;
  rig.console.ShowCursor(CursorShape::Underline);
  // ShowCursor and HideCursor only change the state; the display learns of it with the next frame,
  // hence a Flush after each.
  rig.console.Flush();
  EXPECT_TRUE(rig.display.last_cursor.visible);
  EXPECT_EQ(rig.display.last_cursor.shape, CursorShape::Underline);
  rig.console.HideCursor();
  rig.console.Flush();
  EXPECT_FALSE(rig.display.last_cursor.visible);
}

// The loop prints 64,890 bytes, line ends and tabs included, so the bounds are 63 and 127
// questions. The count restarts at zero after each question and drops what ran past 512, so the
// real number lies below the upper bound. A frame follows a question only when the display says
// that one is due.
TEST(Frames, LongOutputShowsProgressButNeverPerByte) {
  for (const bool due : {false, true}) {
    ConsoleRig rig;
    rig.display.frame_due = due;
    std::size_t printed = 0;
    for (int entry = 0; entry < 2000; ++entry) {
      const std::string line = "TRACK" + std::to_string(entry) + ".TRK     1234 01-02-94";
      rig.console.PrintLine(line);
      rig.console.PrintChar(9);
      printed += line.size() + 2;
    }
    // Asked once per 512 bytes or so: a text that crosses the mark is counted
    // whole before the question.
    EXPECT_GE(rig.display.frame_due_calls, static_cast<int>(printed / 1024)) << due;
    EXPECT_LE(rig.display.frame_due_calls, static_cast<int>(printed / 512 + 1)) << due;
    EXPECT_EQ(rig.display.frames, due ? rig.display.frame_due_calls : 0) << due;
  }
}

TEST(Frames, TheStreamRouteNeverPresents) {
  ConsoleRig rig(StreamSetup());
  rig.display.frame_due = true;
  for (int i = 0; i < 1000; ++i) rig.console.PrintLine("a listing line of some length");
  rig.console.Flush();
  rig.console.WriteStraight("*Break*");
  rig.console.Finish();
  EXPECT_EQ(rig.display.frames, 0);
  // The route is tested before the display is asked, so even the question is never put, although a
  // frame would be due here.
  EXPECT_EQ(rig.display.frame_due_calls, 0);
}

struct StraightCase {
  const char* name;
  CursorPos from;
  std::string bytes;
  // Row numbers with the text expected there, without the blanks that fill the rest of the row.
  std::vector<std::pair<int, std::string>> rows;
  CursorPos cursor;
  std::uint64_t scrolls;
};

TEST(WriteStraight, PlacesBytesAsATerminalWouldAndShowsAFrame) {
  // A line feed from the pending column first steps back to the last cell: from 3,81 it goes to
  // 4,80, where 'z' lands and leaves 4,81. On row 24 the line feed scrolls instead, so "x" moves
  // up to row 23 and "y" takes row 24. Bytes 7, 9 and 12 have no meaning here and fill three
  // cells, unlike in PrintChar, so no bell rings.
  const std::vector<StraightCase> cases = {
      {"break text", {5, 10}, "*Break*", {{5, "         *Break*"}}, {5, 17}, 0},
      {"report lines", {5, 1}, "Line one\r\nLine two\r\n", {{5, "Line one"}, {6, "Line two"}}, {7, 1}, 0},
      {"return from the pending column", {3, 81}, "\rab", {{3, "ab"}}, {3, 3}, 0},
      {"line feed keeps the column", {3, 4}, "\nz", {{4, "   z"}}, {4, 5}, 0},
      {"line feed from the pending column", {3, 81}, "\nz", {{4, std::string(79, ' ') + "z"}}, {4, 81}, 0},
      {"printable from the pending column wraps", {3, 81}, "ab", {{4, "ab"}}, {4, 3}, 0},
      {"line feed on row 24 scrolls", {24, 1}, "x\r\ny", {{23, "x"}, {24, "y"}}, {24, 2}, 1},
      {"control bytes land as cells", {1, 1}, "\x07\x09\x0c", {{1, "\x07\x09\x0c"}}, {1, 4}, 0},
  };
  for (const StraightCase& c : cases) {
    ConsoleRig rig;
    rig.console.SetCursor(c.from.row, c.from.col);
    rig.console.WriteStraight(c.bytes);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(rig.Row(row), text) << c.name << ", row " << row;
    EXPECT_EQ(rig.console.GetCursor(), c.cursor) << c.name;
    EXPECT_EQ(rig.console.Grid().ScrollCount(), c.scrolls) << c.name;
    EXPECT_EQ(rig.display.frames, 1) << c.name;
    EXPECT_EQ(rig.display.bells, 0) << c.name;
    // The one frame goes out after the last byte, so it has to hold the finished grid.
    EXPECT_TRUE(SameGrid(*rig.display.last_grid, rig.console.Grid())) << c.name;
    EXPECT_EQ(rig.Stream(), "") << c.name;
  }
}

TEST(WriteStraight, GoesToTheStreamAsItIs) {
  ConsoleRig rig(StreamSetup());
  rig.console.PrintText("typed");
  // The gathered "typed" must be released first, or it would come out after the break text. The
  // bytes pass unchanged, the zero included.
  rig.console.WriteStraight("*Break*\r\n\0x"s);
  EXPECT_EQ(rig.Stream(), "typed*Break*\r\n\0x"s);
  EXPECT_EQ(rig.out.flushes, 1);
}

TEST(Finish, TurnsTheLabelsOffAndShowsTheCursorWhereOutputStopped) {
  ConsoleRig rig;
  rig.console.ToggleKeyLabels();
  rig.console.PrintLine("GENTLEMEN, START YOUR ENGINES!");
  rig.console.Finish();
  // Neither the labels nor the line sent a frame, so the only one is that of Finish, drawn after
  // row 25 was blanked and the cursor made visible.
  EXPECT_EQ(rig.display.frames, 1);
  EXPECT_EQ(rig.display.LastRow(25), std::string(80, ' '));
  EXPECT_EQ(rig.display.LastRow(1).substr(0, 9), "GENTLEMEN");
  EXPECT_TRUE(rig.display.last_cursor.visible);
  EXPECT_EQ(rig.display.last_cursor.row, 2);
  EXPECT_EQ(rig.display.last_cursor.col, 1);
  EXPECT_FALSE(rig.console.State().key_labels);

  ConsoleRig stream(StreamSetup());
  stream.console.Finish();
  // On the Stream route Finish adds no byte of its own; it only hands over and flushes.
  EXPECT_EQ(stream.out.flushes, 1);
  EXPECT_EQ(stream.Stream(), "");
}

}  // namespace
}  // namespace lapscope
