/*
 * Checks the exact bytes a Renderer sends to turn a CellGrid into what the terminal shows. A
 * typical case builds a setup, draws a first frame that sets the modes, changes the grid and
 * compares the next frame, which may hold only the difference. The renderer carries state from one
 * Frame call to the next, so the number and order of those calls are part of what is tested, even
 * where the result is dropped. Expected strings use terminal positions, 1-based, which are grid
 * positions shifted by the window's offset. Later cases cover window placement, narrow, short and
 * resized terminals, the cursor, and the sequences that give the terminal back.
 */
#include "host/tty/renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host/cp437.h"

namespace lapscope {
namespace {

// In order: cursor hidden, autowrap off, light grey on black. It must open the first frame,
// because later bytes rely on the colour and on the last column not wrapping.
constexpr std::string_view kFirstFramePrefix = "\x1b[?25l\x1b[?7l\x1b[0;37;40m";

// The window follows from the cursor's terminal row, so a test picks its offset through that row:
// row 35 of 40 gives offset 10, row 1 gives 0. Fields not set here keep their defaults; tests that
// need others set them before building the renderer.
RenderSetup MakeSetup(TerminalSize size, int width, int cursor_terminal_row, bool utf8 = true) {
  RenderSetup setup;
  setup.width = width;
  setup.utf8 = utf8;
  setup.size = size;
  setup.window = PlaceAtStart(size, width, cursor_terminal_row).window;
  return setup;
}

// The cursor positions (row, column) of every CUP in a frame.
std::vector<std::pair<int, int>> Cups(const std::string& frame) {
  // Static, so the pattern is compiled once. It needs two numbers and a final H, so a scrolling
  // region such as ESC [1;24r is not counted as a cursor move.
  static const std::regex cup("\x1b\\[([0-9]+);([0-9]+)H");
  std::vector<std::pair<int, int>> cups;
  for (auto it = std::sregex_iterator(frame.begin(), frame.end(), cup); it != std::sregex_iterator(); ++it) {
    cups.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  }
  return cups;
}

// Applied to both sides of a comparison, so that a failure message shows the sequences as text
// instead of sending them to the terminal running the test.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and fail the range tests and the
    // indexing below. Byte 0xc4 gives hex[12] and hex[4], printed as \xc4.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7f) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Cells never written are not sent, so the terminal's old text stays in place. The default cursor
// view is row 1, column 1 and hidden: the frame ends in a move without a show sequence.
TEST(RendererTest, FirstFrameOfABlankGridLeavesWhatTheTerminalShowed) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable(std::string(kFirstFramePrefix) + "\x1b[1;1H"));
}

TEST(RendererTest, UnchangedGridSendsNothing) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  grid.At(3, 3) = Cell{'x', kConsoleColour};
  renderer.Frame(grid, {});
  // Not even the cursor move is repeated when neither the cells nor the cursor changed.
  EXPECT_EQ(renderer.Frame(grid, {}), "");
}

// The cell has the colour already in force since the first frame, so no colour sequence is
// expected. The final move takes the cursor back from column 6 to its own place.
TEST(RendererTest, OneChangedCellIsACursorMoveAndItsGlyph) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  grid.At(3, 5) = Cell{'A', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable("\x1b[3;5HA\x1b[1;1H"));
}

// The gap at columns 2 and 3 is filled with two spaces, shorter than the six bytes of a new cursor
// move. Column 40 is far enough away to get its own move.
TEST(RendererTest, NearbyChangesGoOutAsOneRun) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  grid.At(2, 1) = Cell{'a', kConsoleColour};
  grid.At(2, 4) = Cell{'b', kConsoleColour};
  grid.At(2, 40) = Cell{'c', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable("\x1b[2;1Ha  b\x1b[2;40Hc\x1b[1;1H"));
}

// X moves from row 5 to row 2 with the terminal's own scroll, and L on row 25 lies outside the
// region of rows 1 to 24, so neither is sent again. Only rows 22 to 24, brought in by the three
// line feeds, are painted.
TEST(RendererTest, ScrollsGoOutAsScrollsNotAsARepaint) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  grid.At(5, 1) = Cell{'X', kConsoleColour};
  grid.At(25, 1) = Cell{'L', kConsoleColour};
  renderer.Frame(grid, {});
  // Scrolls add up in the grid until the next frame, which sends them together as three line feeds
  // within one region setting.
  for (int i = 0; i < 3; ++i) grid.ScrollRegionUp();
  const std::string blank(80, ' ');
  EXPECT_EQ(Printable(renderer.Frame(grid, {})),
            Printable("\x1b[1;24r\x1b[24;1H\n\n\n\x1b[r\x1b[22;1H" + blank + "\x1b[23;1H" + blank +
                      "\x1b[24;1H" + blank + "\x1b[1;1H"));
}

// The row brought in goes out whole: its text and the blanks after it.
TEST(RendererTest, ScrollOfAnOffsetWindowUsesItsTerminalRows) {
  CellGrid grid(80, 25);
  // Offset 10: the grid's scrolling rows 1 to 24 are terminal rows 11 to 34, and the new row 24 is
  // painted at terminal row 34.
  Renderer renderer(MakeSetup({40, 80}, 80, 35));
  renderer.Frame(grid, {25, 1});
  grid.ScrollRegionUp();
  grid.At(24, 1) = Cell{'p', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {24, 2})),
            Printable("\x1b[11;34r\x1b[34;1H\n\x1b[r\x1b[34;1Hp" + std::string(79, ' ') + "\x1b[34;2H"));
}

// After 30 scrolls of a 24-row region nothing of its old content is left, so scrolling the
// terminal would gain nothing and the rows are painted directly.
TEST(RendererTest, MoreThanARegionOfScrollsRepaintsTheRegion) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  for (int i = 0; i < 30; ++i) grid.ScrollRegionUp();
  const std::string frame = renderer.Frame(grid, {});
  // A region setting or reset ends in r and is followed by another sequence in the scroll frames
  // above, so this pair of bytes would betray a scroll.
  EXPECT_EQ(frame.find("r\x1b"), std::string::npos) << Printable(frame);
  std::vector<int> rows;
  for (auto [row, col] : Cups(frame)) {
    if (col == 1) rows.push_back(row);
  }
  std::vector<int> expected;
  for (int row = 1; row <= 24; ++row) expected.push_back(row);
  expected.push_back(1);  // the cursor
  EXPECT_EQ(rows, expected);
}

TEST(RendererTest, BlankedRowsOverwriteWhatTheTerminalShowedBefore) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  // Both bounds are included. Blanked cells count as written, unlike cells never touched, so 80
  // spaces go out for each of the two rows.
  grid.BlankRows(24, 25);
  const std::string frame = renderer.Frame(grid, {});
  EXPECT_EQ(Printable(frame),
            Printable("\x1b[24;1H" + std::string(80, ' ') + "\x1b[25;1H" + std::string(80, ' ') + "\x1b[1;1H"));
  EXPECT_EQ(renderer.Frame(grid, {}), "");
}

// The blanked row 10 has become row 9 by the time the frame is drawn. It must be painted there and
// after the line feeds, or the terminal's scroll would carry the spaces one row too far up.
TEST(RendererTest, BlankingBeforeAScrollFollowsTheRow) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  grid.BlankRows(10, 10);
  grid.ScrollRegionUp();
  const std::string frame = renderer.Frame(grid, {});
  EXPECT_EQ(Printable(frame), Printable("\x1b[1;24r\x1b[24;1H\n\x1b[r\x1b[9;1H" + std::string(80, ' ') +
                                        "\x1b[24;1H" + std::string(80, ' ') + "\x1b[1;1H"));
}

// The painted rows already include the offset: with the cursor on row 40 of 40 the offset is 15,
// so four scrolls bring in grid rows 21 to 24, which are terminal rows 36 to 39.
struct ScrolledInCase {
  const char* name;
  TerminalSize size;
  int cursor_terminal_row;
  int scrolls;
  std::vector<int> painted;  // terminal rows, top to bottom
};

// A terminal that does not erase in the current background (GNU screen)
// shows a row brought in by a line feed in its own colours: every such row
// is painted with spaces in the console's colour, on the frame that scrolls
// it in, and nothing else of what the terminal showed is touched.
TEST(RendererTest, RowsAScrollBringsInArePaintedInTheConsoleColour) {
  const ScrolledInCase cases[] = {
      {"start rule, 25 rows", {25, 80}, 25, 1, {24}},
      {"a line end on row 24 of 24", {24, 80}, 24, 1, {24}},
      {"start rule, 40 rows from the bottom", {40, 80}, 40, 1, {39}},
      {"listing line ends, 40 rows", {40, 80}, 40, 4, {36, 37, 38, 39}},
      {"listing line ends, 25 rows", {25, 80}, 25, 3, {22, 23, 24}},
      {"a wider terminal", {25, 132}, 25, 2, {23, 24}},
  };
  for (const ScrolledInCase& c : cases) {
    CellGrid grid(80, 25);
    Renderer renderer(MakeSetup(c.size, 80, c.cursor_terminal_row));
    // The scrolls come before the first frame, so this one frame must both set the modes and
    // scroll what the terminal showed.
    for (int i = 0; i < c.scrolls; ++i) grid.ScrollRegionUp();
    const std::string frame = renderer.Frame(grid, {24, 1});
    // The colour is in force before the scroll and the spaces.
    ASSERT_EQ(frame.rfind(kFirstFramePrefix, 0), 0u) << c.name << ": " << Printable(frame);
    // The hide sequence is cut from both sides, leaving the autowrap and colour settings at the
    // head of the comparison.
    std::string expected(kFirstFramePrefix.substr(std::string_view("\x1b[?25l").size()));
    const int offset = renderer.window().offset;
    expected += "\x1b[" + std::to_string(1 + offset) + ";" + std::to_string(24 + offset) + "r\x1b[" +
                std::to_string(24 + offset) + ";1H" + std::string(static_cast<std::size_t>(c.scrolls), '\n') +
                "\x1b[r";
    // 80 spaces even on the terminal of 132 columns: a row that a scroll brings in gets no erase
    // to its right, unlike a row blanked by BlankRows.
    for (int row : c.painted) expected += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, ' ');
    expected += "\x1b[" + std::to_string(24 + offset) + ";1H";
    EXPECT_EQ(Printable(frame.substr(std::string_view("\x1b[?25l").size())), Printable(expected)) << c.name;
    EXPECT_EQ(renderer.Frame(grid, {24, 1}), "") << c.name;
  }
}

// Every byte a cell may hold, in both glyph modes: the frame holds the glyphs
// and nothing else between the cursor moves.
TEST(RendererTest, NoCellByteReachesTheTerminalAsAControl) {
  for (const bool utf8 : {true, false}) {
    CellGrid grid(80, 25);
    Renderer renderer(MakeSetup({25, 80}, 80, 1, utf8));
    std::string expected(kFirstFramePrefix);
    for (int row = 1; row <= 4; ++row) {
      expected += "\x1b[" + std::to_string(row) + ";1H";
      for (int col = 1; col <= 64; ++col) {
        // Four rows of 64 cells cover the 256 byte values once each: row 3, column 2 holds 2 * 64
        // + 2 - 1 = 129.
        const auto b = static_cast<std::uint8_t>((row - 1) * 64 + col - 1);
        grid.At(row, col) = Cell{b, kConsoleColour};
        if (utf8) {
          expected += Cp437ToUtf8(b);
        } else {
          expected += (b >= 0x20 && b < 0x7f) ? static_cast<char>(b) : '?';
        }
      }
    }
    expected += "\x1b[1;1H";
    EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable(expected)) << "utf8 " << utf8;
  }
}

TEST(RendererTest, GlyphsHoldNoControlCodePoints) {
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    for (const bool utf8 : {true, false}) {
      std::string glyph;
      Renderer::AppendGlyph(glyph, static_cast<std::uint8_t>(b), utf8);
      ASSERT_FALSE(glyph.empty());
      for (char c : glyph) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass here in UTF-8 mode, as they are parts of longer sequences. The
        // two-byte check below is needed for those: C2 9B passes byte by byte, yet it encodes the
        // control character CSI.
        EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "byte " << b << " utf8 " << utf8;
        if (!utf8) {
          EXPECT_LT(u, 0x7f) << "byte " << b;
        }
      }
      // A two-byte UTF-8 sequence C2 80..C2 9F would be a C1 control.
      if (utf8 && glyph.size() == 2) {
        EXPECT_FALSE(static_cast<unsigned char>(glyph[0]) == 0xc2 && static_cast<unsigned char>(glyph[1]) < 0xa0)
            << "byte " << b;
      }
    }
  }
}

// A window is written as offset, first grid row, last grid row and columns shown. Terminal row =
// grid row + offset, and the same rule links the two cursor rows.
struct PlaceCase {
  TerminalSize size;
  int cursor_terminal_row;
  Window window;
  int cursor_row;
};

// The window stays at the top while the cursor is on terminal row 25 or above; below that it moves
// down just enough to hold the cursor on its row 25. Terminal row 35 gives offset 35 - 25 = 10. A
// terminal shorter than 25 rows or narrower than the screen cuts the window instead.
TEST(RendererTest, PlaceAtStart) {
  const PlaceCase cases[] = {
      {{25, 80}, 1, {0, 1, 25, 80}, 1},    {{25, 80}, 25, {0, 1, 25, 80}, 25},
      {{40, 80}, 10, {0, 1, 25, 80}, 10},  {{40, 80}, 25, {0, 1, 25, 80}, 25},
      {{40, 80}, 35, {10, 1, 25, 80}, 25}, {{40, 80}, 40, {15, 1, 25, 80}, 25},
      {{24, 80}, 24, {0, 1, 24, 80}, 24},  {{24, 132}, 3, {0, 1, 24, 80}, 3},
      {{10, 80}, 7, {0, 1, 10, 80}, 7},    {{30, 60}, 5, {0, 1, 25, 40}, 5},
      {{30, 30}, 5, {0, 1, 25, 30}, 5},
  };
  for (const PlaceCase& c : cases) {
    const int width = ScreenWidth(c.size.cols);
    const StartPlace place = PlaceAtStart(c.size, width, c.cursor_terminal_row);
    EXPECT_EQ(place.window, c.window) << c.size.rows << "x" << c.size.cols << " row " << c.cursor_terminal_row;
    EXPECT_EQ(place.cursor_row, c.cursor_row)
        << c.size.rows << "x" << c.size.cols << " row " << c.cursor_terminal_row;
  }
}

// The switch lies exactly at 80 columns. A terminal of 20 still gets a 40-column screen; cutting
// it to what fits is the window's part.
TEST(RendererTest, ScreenWidthIs80Or40) {
  EXPECT_EQ(ScreenWidth(200), 80);
  EXPECT_EQ(ScreenWidth(80), 80);
  EXPECT_EQ(ScreenWidth(79), 40);
  EXPECT_EQ(ScreenWidth(20), 40);
}

TEST(RendererTest, WindowOnA40RowTerminalIsOffset) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({40, 80}, 80, 35));
  renderer.Frame(grid, {25, 1});
  grid.At(1, 1) = Cell{'T', kConsoleColour};
  grid.At(25, 80) = Cell{'B', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {25, 1})), Printable("\x1b[11;1HT\x1b[35;80HB\x1b[35;1H"));
}

// Row 25 is filled both before and after it is blanked, so neither write may leak into a frame.
// The scroll must not bring it in either, as it lies outside the region.
TEST(RendererTest, A24RowTerminalNeverShowsRow25) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({24, 80}, 80, 24));
  for (int col = 1; col <= 80; ++col) grid.At(25, col) = Cell{'K', kConsoleColour};
  grid.BlankRows(25, 25);
  for (int col = 1; col <= 80; ++col) grid.At(25, col) = Cell{'K', kConsoleColour};
  grid.ScrollRegionUp();
  const std::string frame = renderer.Frame(grid, {25, 1});
  EXPECT_EQ(frame.find('K'), std::string::npos) << Printable(frame);
  // The cursor is asked for on row 25, which this terminal lacks, so this bound covers its final
  // move as well as the drawing.
  for (auto [row, col] : Cups(frame)) EXPECT_LE(row, 24) << Printable(frame);
  EXPECT_NE(frame.find("\x1b[1;24r"), std::string::npos) << Printable(frame);
}

TEST(RendererTest, ANarrowTerminalIsNeverWrittenPastItsLastColumn) {
  struct Case {
    int cols;
    int shown;
  };
  for (const Case c : {Case{60, 40}, Case{30, 30}}) {
    CellGrid grid(40, 25);
    Renderer renderer(MakeSetup({25, c.cols}, ScreenWidth(c.cols), 1));
    for (int col = 1; col <= 40; ++col) grid.At(1, col) = Cell{'w', kConsoleColour};
    // The cursor's column 40 is past the edge of the 30-column terminal, so the bound on the moves
    // below tests the cursor too, not just the glyphs.
    const std::string frame = renderer.Frame(grid, {1, 40, true});
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 'w'), c.shown) << c.cols;
    for (auto [row, col] : Cups(frame)) EXPECT_LE(col, c.shown) << c.cols << " " << Printable(frame);
  }
}

TEST(RendererTest, AWrittenSpaceCoversWhatTheTerminalShowedBefore) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  // "a b" over the terminal's old text: the space is the program's too.
  grid.At(2, 1) = Cell{'a', kConsoleColour};
  grid.At(2, 2) = Cell{' ', kConsoleColour};
  grid.At(2, 3) = Cell{'b', kConsoleColour};
  // A lone space far from the run still gets a move of its own. The untouched columns 4 to 9
  // between are not sent.
  grid.At(2, 10) = Cell{' ', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable("\x1b[2;1Ha b\x1b[2;10H \x1b[1;1H"));
}

// Columns 81 to 100 are outside the grid, so spaces cannot reach them; a move to column 81 and an
// erase to the end of the line clear them. The erase belongs to the blanking alone: the later u on
// the same row does not repeat it.
TEST(RendererTest, BlankedRowsAlsoEraseWhatLiesRightOfTheScreen) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 100}, 80, 1));
  renderer.Frame(grid, {});
  grid.BlankRows(3, 3);
  EXPECT_EQ(Printable(renderer.Frame(grid, {})),
            Printable("\x1b[3;1H" + std::string(80, ' ') + "\x1b[3;81H\x1b[K\x1b[1;1H"));
  grid.At(3, 1) = Cell{'u', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {})), Printable("\x1b[3;1Hu\x1b[1;1H"));
}

TEST(RendererTest, AShortTerminalFollowsTheCursor) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({10, 80}, 80, 5));
  renderer.Frame(grid, {5, 1});
  grid.At(15, 3) = Cell{'z', kConsoleColour};
  const std::string frame = renderer.Frame(grid, {15, 4});
  // Frame itself moves the window, so it is read afterwards. Grid row 15 must land on the last
  // terminal row, 10, which gives the offset 10 - 15 = -5 and makes row 6 the first one shown.
  EXPECT_EQ(renderer.window(), (Window{-5, 6, 15, 80}));
  // The whole window is drawn again, rows 6 to 15 on terminal rows 1 to 10.
  EXPECT_NE(frame.find("\x1b[10;1H  z"), std::string::npos) << Printable(frame);
  EXPECT_EQ(Cups(frame).back(), (std::pair<int, int>{10, 4}));
  EXPECT_EQ(Cups(frame).front(), (std::pair<int, int>{1, 1}));
}

struct CursorCase {
  bool linux_console;
  CursorShape shape;
  std::string expected;
};

// The shape is sent after the position and before the cursor is shown. Hiding it sends neither
// position nor shape. The Linux console takes its own private sequence for the shape.
TEST(RendererTest, CursorShapesAndVisibility) {
  const CursorCase cases[] = {
      {false, CursorShape::Underline, "\x1b[3;7H\x1b[4 q\x1b[?25h"},
      {false, CursorShape::Block, "\x1b[3;7H\x1b[2 q\x1b[?25h"},
      {true, CursorShape::Underline, "\x1b[3;7H\x1b[?2c\x1b[?25h"},
      {true, CursorShape::Block, "\x1b[3;7H\x1b[?8c\x1b[?25h"},
  };
  for (const CursorCase& c : cases) {
    CellGrid grid(80, 25);
    RenderSetup setup = MakeSetup({25, 80}, 80, 1);
    setup.linux_console = c.linux_console;
    Renderer renderer(setup);
    // Takes the modes and the blank grid out of the way, so that the frames compared below hold
    // cursor bytes alone.
    renderer.Frame(grid, {});
    EXPECT_EQ(Printable(renderer.Frame(grid, {3, 7, true, c.shape})), Printable(c.expected)) << c.linux_console;
    EXPECT_EQ(Printable(renderer.Frame(grid, {3, 7, false, c.shape})), Printable("\x1b[?25l"))
        << c.linux_console;
  }
}

// Hiding comes first and showing last, so the cursor is not seen jumping through the drawn cells.
// The shape is unchanged since the frame before and is not sent again.
TEST(RendererTest, AVisibleCursorIsHiddenWhileCellsAreDrawn) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {2, 2, true});
  grid.At(1, 1) = Cell{'q', kConsoleColour};
  EXPECT_EQ(Printable(renderer.Frame(grid, {2, 2, true})), Printable("\x1b[?25l\x1b[1;1Hq\x1b[2;2H\x1b[?25h"));
}

TEST(RendererTest, EndSequenceGivesTheTerminalBackAtTheLastCursor) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({40, 80}, 80, 35));
  // Before the first frame nothing has been changed on the terminal, so there is nothing to give
  // back.
  EXPECT_EQ(renderer.EndSequence(), "");
  renderer.Frame(grid, {7, 9});
  // The region reset homes the cursor, so the move must come after it. Grid row 7 with offset 10
  // is terminal row 17.
  EXPECT_EQ(Printable(renderer.EndSequence()), Printable("\x1b[0 q\x1b[r\x1b[0m\x1b[?7h\x1b[17;9H\x1b[?25h"));
}

struct StartStyleCase {
  const char* name;
  bool linux_console;
  int start_style;  // as the terminal reported it at start, -1 when it did not
  int late_style;   // as it reported it after the start, -1 when it did not
  std::string restore;
};

// Both ends, the one that knows the cursor and the fatal signal's, give back
// the style that the terminal reported, and its default where it did not.
TEST(RendererTest, EndSequencesGiveBackTheCursorStyleOfTheStart) {
  const StartStyleCase cases[] = {
      {"not told", false, -1, -1, "\x1b[0 q"},          {"steady block", false, 2, -1, "\x1b[2 q"},
      {"blinking underline", false, 3, -1, "\x1b[3 q"}, {"told late", false, -1, 6, "\x1b[6 q"},
      {"the default, told", false, 0, -1, "\x1b[0 q"},  {"Linux console", true, -1, -1, "\x1b[?0c"},
  };
  for (const StartStyleCase& c : cases) {
    CellGrid grid(80, 25);
    RenderSetup setup = MakeSetup({25, 80}, 80, 1);
    setup.linux_console = c.linux_console;
    setup.start_style = c.start_style;
    Renderer renderer(setup);
    // Zero is a style a terminal can report, so only a negative value means that none was told.
    if (c.late_style >= 0) renderer.SetStartStyle(c.late_style);
    // This sequence works before any frame and knows no cursor position, so ESC 7 and ESC 8 save
    // and restore it around the region reset, which would home it. They are written in octal
    // because an octal escape ends after three digits, while a hex escape would swallow the 7 or 8
    // that follows.
    EXPECT_EQ(Printable(renderer.BlindEndSequence()),
              Printable(c.restore + "\0337\x1b[r\0338\x1b[0m\x1b[?7h\x1b[?25h"))
        << c.name;
    // The line editor's shapes in between change nothing of it.
    renderer.Frame(grid, {3, 7, true, CursorShape::Block});
    renderer.Frame(grid, {3, 7, true, CursorShape::Underline});
    EXPECT_EQ(Printable(renderer.EndSequence()), Printable(c.restore + "\x1b[r\x1b[0m\x1b[?7h\x1b[3;7H\x1b[?25h"))
        << c.name;
  }
}

// Unlike a first frame, the redraw sends cells never written as well: 25 row moves and the
// cursor's make 26, although the grid is blank.
TEST(RendererTest, InvalidateRedrawsEverythingWithTheModes) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({25, 80}, 80, 1));
  renderer.Frame(grid, {});
  renderer.Invalidate();
  const std::string frame = renderer.Frame(grid, {});
  EXPECT_EQ(frame.rfind(kFirstFramePrefix, 0), 0u) << Printable(frame);
  EXPECT_EQ(Cups(frame).size(), 26u) << Printable(frame);
}

// The window starts at offset 15 on 40 rows. On 30 rows, 25 rows fit at offset 30 - 25 = 5 at
// most, so grid row 1 is redrawn from terminal row 6.
TEST(RendererTest, ResizePlacesTheWindowAgainAndRedraws) {
  CellGrid grid(80, 25);
  Renderer renderer(MakeSetup({40, 80}, 80, 40));
  renderer.Frame(grid, {25, 1});
  renderer.Resize({30, 80}, 25);
  EXPECT_EQ(renderer.window(), (Window{5, 1, 25, 80}));
  const std::string frame = renderer.Frame(grid, {25, 1});
  EXPECT_EQ(Cups(frame).front(), (std::pair<int, int>{6, 1}));
  EXPECT_EQ(Cups(frame).size(), 26u) << Printable(frame);
}

// A window that grows: the terminal's rows below the window (where a
// terminal that pushes its rows down left a copy of the last ones) are
// erased once, in the terminal's own colours; a window that reaches the
// terminal's last row has nothing below it.
TEST(RendererTest, AResizeErasesTheRowsBelowTheWindow) {
  const struct {
    const char* name;
    TerminalSize before;
    int cursor_terminal_row;
    TerminalSize after;
    std::string erase;  // "" when nothing is below
  } cases[] = {
      {"25 rows grow to 40", {25, 80}, 25, {40, 80}, "\x1b[26;1H\x1b[0m\x1b[J\x1b[?7l\x1b[0;37;40m"},
      {"24 rows grow to 30", {24, 80}, 24, {30, 80}, "\x1b[26;1H\x1b[0m\x1b[J\x1b[?7l\x1b[0;37;40m"},
      {"40 rows shrink to 30", {40, 80}, 40, {30, 80}, ""},
      {"wider only", {25, 80}, 25, {25, 120}, ""},
  };
  // The attributes are reset before the erase, so that it uses the terminal's own colours, and the
  // modes are set again after it. Both growing cases start at row 26: the 24-row window becomes 25
  // rows high as soon as there is room.
  for (const auto& c : cases) {
    CellGrid grid(80, 25);
    Renderer renderer(MakeSetup(c.before, 80, c.cursor_terminal_row));
    renderer.Frame(grid, {24, 1});
    // An unchanged frame before the resize shows that the erase comes from the resize and not from
    // ordinary drawing.
    EXPECT_EQ(renderer.Frame(grid, {24, 1}).find("\x1b[J"), std::string::npos) << c.name;
    renderer.Resize(c.after, 24);
    const std::string frame = renderer.Frame(grid, {24, 1});
    if (c.erase.empty()) {
      EXPECT_EQ(frame.find("\x1b[J"), std::string::npos) << c.name << ": " << Printable(frame);
    } else {
      EXPECT_NE(frame.find(c.erase), std::string::npos) << c.name << ": " << Printable(frame);
    }
    // Once.
    EXPECT_EQ(renderer.Frame(grid, {24, 1}).find("\x1b[J"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace lapscope
