// Interactive runs: the prompt screen, a check of a typed name, the prompt
// again, and the quit words.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

using InteractiveTest = LapscopeE2eTest;
using InteractiveInTerminalTest = TerminalRowsTest;

std::vector<std::string> PromptScreenRows(const std::string& notice) {
  // The 80-character line fills its row; "? " opens the row after the
  // empty one (trimmed to "?").
  return {std::string(kBanner), notice, "", std::string(kPromptLine), "", "?"};
}

TEST_P(InteractiveInTerminalTest, PromptScreenThenQuitSaysFarewellBelowIt) {
  auto tmux = StartSession(80, rows());
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(6) == "?" && s.cursor.row == 6 && s.cursor.column == 3;
  })) << tmux->last_snapshot().Dump();
  PaneSnapshot prompt = tmux->last_snapshot();
  std::string notice = prompt.Row(2);
  EXPECT_FALSE(notice.empty()) << prompt.Dump();
  std::vector<std::string> rows = PromptScreenRows(notice);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(prompt.Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n" << prompt.Dump();
  }
  EXPECT_TRUE(prompt.cursor.visible) << "cursor hidden while the prompt waits\n" << prompt.Dump();

  tmux->SendLiteral("quit");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  EXPECT_EQ(after.Row(6), "? quit") << after.Dump();
  EXPECT_EQ(after.Row(7), "") << after.Dump();
  EXPECT_EQ(after.Row(8), kFarewell) << after.Dump();
  EXPECT_EQ(after.Row(9), "rc=0") << after.Dump();
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

TEST_P(InteractiveInTerminalTest, TypedNameIsCheckedAsTypedAndPromptComesBack) {
  auto tmux = StartSession(80, rows());
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope");
  ASSERT_TRUE(tmux->WaitForRow(6, "?")) << tmux->last_snapshot().Dump();
  std::string notice = tmux->last_snapshot().Row(2);

  tmux->SendLiteral("v105.trk");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForText(kPressContinue)) << tmux->last_snapshot().Dump();
  PaneSnapshot verdict = tmux->last_snapshot();
  std::vector<std::string> rows = VerdictScreenLines(notice, "v105.trk", kSentence105, kPressContinue);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(verdict.Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n" << verdict.Dump();
  }
  EXPECT_FALSE(verdict.cursor.visible) << verdict.Dump();

  tmux->SendKeys({"Space"});
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(6) == "?" && s.Row(4) == kPromptLine && s.cursor.row == 6;
  })) << tmux->last_snapshot().Dump();
  // The record reaches the disk when the next prompt screen is shown.
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: v105.trk\r\nVersion: 1.05\r\n\r\n");

  tmux->SendLiteral("QUIT");
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(8), kFarewell) << tmux->last_snapshot().Dump();
}

// A name and Enter typed while the shell still runs the command before:
// they pass through the shell's terminal mode, which turns Enter into LF,
// and still are the name and its Enter.
TEST_F(InteractiveTest, NameAndEnterTypedBeforeTheStartAreChecked) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  // cat reads the FIFO, not the terminal, and ends when the test closes its
  // end: only then does lapscope start.
  ASSERT_EQ(::mkfifo((work_dir() / "go").c_str(), 0600), 0);
  tmux->Run("cat go; lapscope");
  tmux->SendLiteral("v105.trk");
  tmux->SendKeys({"Enter"});
  // The shell's mode echoes what is typed: it has all arrived.
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return s.Row(2) == "v105.trk" && s.cursor.row == 3; }))
      << tmux->last_snapshot().Dump();
  const int go = OpenFifoWhenRead(work_dir() / "go");
  ASSERT_GE(go, 0) << tmux->last_snapshot().Dump();
  ::close(go);
  ASSERT_TRUE(tmux->WaitForText(kPressContinue)) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains("Current track file: v105.trk")) << tmux->last_snapshot().Dump();
  EXPECT_TRUE(tmux->last_snapshot().Contains(kSentence105)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Space"});
  ASSERT_TRUE(tmux->WaitForText(kPromptLine)) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: v105.trk\r\nVersion: 1.05\r\n\r\n");
  tmux->SendLiteral("quit");
  tmux->SendKeys({"Enter"});
  EXPECT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
}

LAPSCOPE_AT_25_AND_24_ROWS(InteractiveInTerminalTest);

TEST_F(InteractiveTest, RedirectedSessionReadsNamesAndKeysFromInput) {
  // A name, the key for its verdict screen, then a quit word.
  RunResult run = RunLapscope({}, "V103.TRK\rxQuit\r");
  EXPECT_EQ(run.Describe(), "exit 0");
  const std::string ending = "? Quit\r\n" + StreamBytes(FarewellLines());
  ASSERT_GE(run.stdout_bytes.size(), ending.size()) << run.stdout_bytes;
  EXPECT_EQ(run.stdout_bytes.substr(run.stdout_bytes.size() - ending.size()), ending) << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find(StreamBytes({"Current track file: V103.TRK", "", std::string(kSentence103)})),
            std::string::npos)
      << run.stdout_bytes;
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: V103.TRK\r\nVersion: 1.03\r\n\r\n");
}

}  // namespace
}  // namespace lapscope_e2e
