// The contract of Display, read back from the real terminal: the frames of
// each case go to the terminal in a tmux pane (the display probe) and to the
// in-memory fake that the console is tested with, and the pane then shows
// the fake's last grid, glyph for glyph, with the cursor where the fake
// recorded it. So the fake cannot promise the layers above what the
// terminal does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

class DisplayContractTest : public LapscopeE2eTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayContractTest, ThePaneShowsWhatTheFakeRecorded) {
  lapscope::FakeDisplay fake;
  GetParam().present(fake);
  ASSERT_TRUE(fake.last_grid.has_value());
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(PaneRowOf(*fake.last_grid, row));
  const CursorView cursor = fake.last_cursor;
  // The pending column after the last is shown on the last.
  const int cursor_column = std::min(cursor.col, 80);

  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  // The status on a row of its own, wherever the last frame left the cursor.
  tmux->Run(ShellQuote(DisplayProbe()) + " " + GetParam().name + "; s=$?; echo; echo \"rc=$s\"");
  const bool shown = tmux->WaitFor([&](const PaneSnapshot& pane) {
    for (int row = 1; row <= 25; ++row) {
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

INSTANTIATE_TEST_SUITE_P(FakeAndReal, DisplayContractTest, ::testing::ValuesIn(kDisplayCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lapscope_e2e
