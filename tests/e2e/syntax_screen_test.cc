// The syntax screen in a real terminal: its rows, the hidden cursor at the
// key wait, the farewell lines, the exit status, the terminal modes given
// back, and where the 25-row screen lands on terminals of other sizes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

struct HelpKeyword {
  const char* typed;
  const char* test_name;  // gtest names allow only letters, digits and _
};

void PrintTo(const HelpKeyword& keyword, std::ostream* out) { *out << keyword.typed; }

const HelpKeyword kHelpKeywords[] = {
    {"/?", "SlashQuestion"}, {"help", "help"},           {"Help", "Help"},
    {"-?", "DashQuestion"},  {"-HELP", "DashHELP"},      {"/Help", "SlashHelp"},
    {"?", "Question"},       {"--help", "DashDashhelp"}, {"--HELP", "DashDashHELP"},
};

// Compares rows first..first+expected.size()-1 of the pane with the
// expected rows, looking only at the first `width` columns.
void ExpectRows(const PaneSnapshot& pane, int first, const std::vector<std::string>& expected,
                size_t width = 80) {
  for (size_t i = 0; i < expected.size(); ++i) {
    int row = first + static_cast<int>(i);
    std::string shown = pane.Row(row).substr(0, width);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, expected[i]) << "row " << row << "\n" << pane.Dump();
  }
}

std::vector<std::string> EmptyRows(size_t count) { return std::vector<std::string>(count); }

class SyntaxScreenTest : public LapscopeE2eTest,
                         public ::testing::WithParamInterface<std::tuple<HelpKeyword, int>> {};

TEST_P(SyntaxScreenTest, ShowsSyntaxWaitsForKeyAndSaysFarewell) {
  const auto& [keyword, pane_rows] = GetParam();
  auto tmux = StartSession(80, pane_rows);
  ASSERT_TRUE(tmux);

  tmux->Run("stty -g >stty.before; lapscope " + ShellQuote(keyword.typed) +
            "; echo \"rc=$?\"; stty -g >stty.after");
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  PaneSnapshot waiting = tmux->last_snapshot();
  std::string notice = waiting.Row(2);
  EXPECT_FALSE(notice.empty()) << "the banner's rights notice is missing\n" << waiting.Dump();
  std::vector<std::string> screen = SyntaxScreenLines(notice);
  ExpectRows(waiting, 1, screen);
  ExpectRows(waiting, 11, EmptyRows(static_cast<size_t>(pane_rows) - 10));
  EXPECT_FALSE(waiting.cursor.visible) << "cursor shown during the key wait\n" << waiting.Dump();

  tmux->SendKeys({"Space"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  ExpectRows(after, 1, Concat(screen, {"", std::string(kFarewell), "rc=0", "$"}));
  EXPECT_EQ(after.cursor.row, 14) << after.Dump();
  EXPECT_TRUE(after.cursor.visible) << "cursor not shown again at the end\n" << after.Dump();

  std::string before_modes = ReadWorkFile("stty.before");
  EXPECT_FALSE(before_modes.empty());
  EXPECT_EQ(ReadWorkFile("stty.after"), before_modes) << "terminal modes not restored";
}

INSTANTIATE_TEST_SUITE_P(HelpKeywords, SyntaxScreenTest,
                         ::testing::Combine(::testing::ValuesIn(kHelpKeywords), ::testing::Values(25, 24)),
                         [](const ::testing::TestParamInfo<SyntaxScreenTest::ParamType>& param_info) {
                           return std::string(std::get<0>(param_info.param).test_name) + "_" +
                                  std::to_string(std::get<1>(param_info.param)) + "rows";
                         });

using ScreenPlacementTest = LapscopeE2eTest;

// Started on the bottom row of a tall terminal, the screen takes the 25
// rows that end there; what the terminal showed above them stays.
TEST_F(ScreenPlacementTest, StartedOnLastRowOfTallPaneUsesBottomRows) {
  auto tmux = StartSession(80, 40);
  ASSERT_TRUE(tmux);
  tmux->Run("seq 100");
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  ASSERT_EQ(tmux->last_snapshot().cursor.row, 40) << tmux->last_snapshot().Dump();
  tmux->SendLiteral("lapscope '/?'");
  ASSERT_TRUE(tmux->WaitForRow(40, "$ lapscope '/?'")) << tmux->last_snapshot().Dump();
  // Enter scrolls the pane by one row before the program starts.
  PaneSnapshot before = tmux->last_snapshot();
  std::vector<std::string> kept;
  for (int row = 2; row <= 16; ++row) kept.push_back(before.Row(row));

  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  PaneSnapshot waiting = tmux->last_snapshot();
  std::vector<std::string> screen = SyntaxScreenLines(waiting.Row(17));
  ExpectRows(waiting, 1, kept);
  ExpectRows(waiting, 16, screen);
  ExpectRows(waiting, 26, EmptyRows(15));

  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  ExpectRows(after, 1, kept);
  ExpectRows(after, 16, Concat(screen, {"", std::string(kFarewell), "$"}));
  EXPECT_EQ(after.cursor.row, 28) << after.Dump();
}

// Fewer than 80 columns: the screen is 40 columns wide, so its long lines
// take two rows each.
TEST_F(ScreenPlacementTest, NarrowPaneGetsFortyColumnScreen) {
  RunResult redirected = RunLapscope({"/?"});
  std::string notice = NoticeOf(redirected.stdout_bytes);
  ASSERT_FALSE(notice.empty()) << "no banner in the redirected output:\n" << redirected.stdout_bytes;

  auto tmux = StartSession(60, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope '/?'; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  std::vector<std::string> screen = LayOut(SyntaxScreenLines(notice), 40);
  ExpectRows(tmux->last_snapshot(), 1, screen, 40);
  ExpectRows(tmux->last_snapshot(), static_cast<int>(screen.size()) + 1, EmptyRows(25 - screen.size()), 40);

  tmux->SendKeys({"x"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  ExpectRows(tmux->last_snapshot(), 1, Concat(screen, {"", std::string(kFarewell), "rc=0", "$"}), 40);
}

}  // namespace
}  // namespace lapscope_e2e
