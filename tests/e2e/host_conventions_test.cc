// The host's conventions beside the system's keywords: `--version` alone
// writes one line and touches nothing else; its near misses, like `-h`,
// are file names.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"
#include "expected_screens.h"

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
