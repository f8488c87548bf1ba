// The host's conventions beside the system's keywords: `--version` alone
// writes one line and touches nothing else; its near misses, like `-h`,
// are file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

using HostConventionsTest = LapscopeE2eTest;

const std::string kVersionLine = std::string("lapscope ") + LAPSCOPE_PROJECT_VERSION + "\n";

TEST_F(HostConventionsTest, VersionWritesOneLineAndNoLog) {
  RunResult run = RunLapscope({"--version"});
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_EQ(run.stdout_bytes, kVersionLine);
  EXPECT_EQ(run.stderr_bytes, "");
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

// In a terminal: no screen, no key wait, the modes as they were, and the
// line right below the command.
TEST_F(HostConventionsTest, VersionInATerminalShowsOnlyItsLine) {
  auto tmux = StartSession();
  ASSERT_TRUE(tmux);
  tmux->Run("clear; stty -g >stty.before; lapscope --version; echo \"rc=$?\"; stty -g >stty.after");
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  const PaneSnapshot& pane = tmux->last_snapshot();
  EXPECT_EQ(pane.Row(1) + "\n", kVersionLine) << pane.Dump();
  EXPECT_EQ(pane.Row(2), "rc=0") << pane.Dump();
  EXPECT_FALSE(ReadWorkFile("stty.before").empty());
  EXPECT_EQ(ReadWorkFile("stty.after"), ReadWorkFile("stty.before"));
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

// The bytes that reach the terminal, as tmux reads them from the pane: from
// a terminal on both streams, with standard output in a file while the
// keyboard is the terminal (where a screen run would ask the cursor's place
// through /dev/tty), and with the other streams closed, the program writes
// its line and nothing else: no mode, cursor or colour sequence.
TEST_F(HostConventionsTest, VersionSendsTheTerminalNothingButItsLine) {
  auto tmux = StartSession();
  ASSERT_TRUE(tmux);
  const std::filesystem::path pane_file = work_dir().parent_path() / "pane.out";
  tmux->Tmux({"pipe-pane", "-o", "cat >> " + ShellQuote(pane_file.string())});
  tmux->Run(
      "printf '%s\\n' BEGIN; lapscope --version; lapscope --version >version.out; "
      "lapscope --version <&- 2>&-; lapscope --version <&- >&- 2>&-; echo \"rc=$?\"");
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  std::string pane;
  const std::string begin = "BEGIN\r\n";
  const std::string end = "rc=0\r\n";
  // pipe-pane hands the bytes on through cat, a moment after the pane shows them.
  PollUntil(
      [&] {
        std::ifstream in(pane_file, std::ios::binary);
        pane.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return pane.find(end) != std::string::npos;
      },
      kDefaultWait);
  const size_t from = pane.find(begin);
  const size_t to = pane.find(end);
  ASSERT_NE(from, std::string::npos) << pane;
  ASSERT_NE(to, std::string::npos) << pane;
  ASSERT_LT(from, to) << pane;
  // The terminal's own line discipline turns each LF into CR LF.
  EXPECT_EQ(pane.substr(from + begin.size(), to - from - begin.size()),
            "lapscope " LAPSCOPE_PROJECT_VERSION "\r\nlapscope " LAPSCOPE_PROJECT_VERSION "\r\n");
  EXPECT_EQ(ReadWorkFile("version.out"), kVersionLine);
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

struct FileNameCase {
  std::vector<std::string> args;
  std::string track_name;  // the command tail the not-found screen names
};

TEST_F(HostConventionsTest, NearMissesAreFileNames) {
  const FileNameCase cases[] = {
      {{"-h"}, "-H"},
      {{"-H"}, "-H"},
      {{"--VERSION"}, "--VERSION"},
      {{"--Version"}, "--VERSION"},
      {{"--version", "x"}, "--VERSION X"},
      {{"-v"}, "-V"},
      {{"--help "}, "--HELP "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tail [" + c.track_name + "]");
    RunResult run = RunLapscope(c.args, "x");
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_NE(run.stdout_bytes.find("\r\n" + c.track_name + std::string(kNotFound) + "\r\n"), std::string::npos)
        << run.stdout_bytes;
    EXPECT_EQ(run.stdout_bytes.find(kVersionLine), std::string::npos) << run.stdout_bytes;
  }
}

}  // namespace
}  // namespace lapscope_e2e
