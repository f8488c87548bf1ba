// The contract of Display, read back from the real terminal: the frames of
// each case go to the terminal in a tmux pane (the display probe) and to the
// in-memory fake that the console is tested with, and the pane then shows
// the fake's last grid, glyph for glyph, with the cursor where the fake
// recorded it. So the fake cannot promise the layers above what the
// terminal does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "display_cases.h"
#include "e2e_fixture.h"
#include "host/cp437.h"
#include "host/testing/fakes.h"

namespace lapscope_e2e {
namespace {

std::string DisplayProbe() { return LAPSCOPE_DISPLAY_PROBE; }

// A grid's row as the pane shows it in UTF-8, trailing blanks trimmed.
std::string PaneRowOf(const CellGrid& grid, int row) {
  std::string text;
  for (int col = 1; col <= grid.Width(); ++col) text += lapscope::Cp437ToUtf8(grid.At(row, col).ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A case in a terminal of 25 rows, and of the common 24, where the grid's
// row 25 is not shown.
class DisplayContractTest : public LapscopeE2eTest,
                            public ::testing::WithParamInterface<std::tuple<DisplayCase, int>> {};

TEST_P(DisplayContractTest, ThePaneShowsWhatTheFakeRecorded) {
  const DisplayCase& display_case = std::get<0>(GetParam());
  const int pane_rows = std::get<1>(GetParam());
  lapscope::FakeDisplay fake;
  display_case.present(fake);
  ASSERT_TRUE(fake.last_grid.has_value());
  std::vector<std::string> rows;
  for (int row = 1; row <= pane_rows; ++row) rows.push_back(PaneRowOf(*fake.last_grid, row));
  const CursorView cursor = fake.last_cursor;
  // The pending column after the last is shown on the last.
  const int cursor_column = std::min(cursor.col, 80);

  ASSERT_LE(cursor.row, pane_rows) << "a case whose cursor the pane shows";
  auto tmux = StartSession(80, pane_rows);
  ASSERT_TRUE(tmux);
  // The status on a row of its own, wherever the last frame left the cursor.
  tmux->Run(ShellQuote(DisplayProbe()) + " " + display_case.name + "; s=$?; echo; echo \"rc=$s\"");
  const bool shown = tmux->WaitFor([&](const PaneSnapshot& pane) {
    for (int row = 1; row <= pane_rows; ++row) {
      if (pane.Row(row) != rows[static_cast<size_t>(row - 1)]) return false;
    }
    if (pane.cursor.visible != cursor.visible) return false;
    return !cursor.visible || (pane.cursor.row == cursor.row && pane.cursor.column == cursor_column);
  });
  std::string expected;
  for (size_t i = 0; i < rows.size(); ++i) expected += std::to_string(i + 1) + ": [" + rows[i] + "]\n";
  EXPECT_TRUE(shown) << "expected\n"
                     << expected << "cursor " << (cursor.visible ? "at " : "hidden, ") << cursor.row << ","
                     << cursor_column << "\npane\n"
                     << tmux->last_snapshot().Dump();
  tmux->SendKeys({"x"});
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
}

INSTANTIATE_TEST_SUITE_P(FakeAndReal, DisplayContractTest,
                         ::testing::Combine(::testing::ValuesIn(kDisplayCases), ::testing::Values(25, 24)),
                         [](const ::testing::TestParamInfo<std::tuple<DisplayCase, int>>& c) {
                           return std::string(std::get<0>(c.param).name) + "_" +
                                  std::to_string(std::get<1>(c.param)) + "rows";
                         });

}  // namespace
}  // namespace lapscope_e2e
