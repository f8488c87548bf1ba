// The e2e harness against a real shell and a real tmux, so that a failing
// lapscope test points at lapscope and not at the harness.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "redirected_run.h"
#include "tmux_session.h"

namespace lapscope_e2e {
namespace {

TEST(RedirectedRunTest, KeepsOutputBytesAndExitStatus) {
  // The shell's printf, not C++, turns the doubled backslash escapes into CR, LF and NUL.
  RunResult run = RunRedirected({"/bin/sh", "-c", "printf 'a\\r\\nb\\000c'; printf err >&2; exit 3"});
  // The length is given because a plain literal would end at the NUL: a, CR, LF, b, NUL, c make 6
  // bytes.
  EXPECT_EQ(run.stdout_bytes, std::string("a\r\nb\0c", 6));
  EXPECT_EQ(run.stderr_bytes, "err");
  EXPECT_EQ(run.Describe(), "exit 3");
}

TEST(RedirectedRunTest, FeedsStdinBytesThenEnd) {
  RunOptions options;
  options.stdin_bytes = std::string("x\0y", 3);
  RunResult run = RunRedirected({"/bin/cat"}, options);
  EXPECT_EQ(run.stdout_bytes, std::string("x\0y", 3));
  // cat exits only at end of input, so exit 0 shows that stdin ends even when no bytes are set.
  EXPECT_EQ(RunRedirected({"/bin/cat"}).Describe(), "exit 0");
}

TEST(RedirectedRunTest, ChildHasNoTerminal) {
  // The open of /dev/tty runs in a subshell because a failed redirection on exec may end the shell
  // itself, and then the echo after it would not run.
  RunResult run = RunRedirected(
      {"/bin/sh", "-c",
       "test -t 0 || test -t 1 || echo no-tty; (exec 3</dev/tty) 2>/dev/null || echo no-dev-tty"});
  EXPECT_EQ(run.stdout_bytes, "no-tty\nno-dev-tty\n");
}

TEST(RedirectedRunTest, RunsInWorkingDirectoryWithEnvironmentChanges) {
  RunOptions options;
  options.working_dir = "/";
  options.set_env = {{"LAPSCOPE_E2E_PROBE", "set"}};
  options.unset_env = {"HOME"};
  // ${HOME-unset}, without a colon, gives "unset" only for a variable that is absent, so an empty
  // HOME would fail here.
  RunResult run = RunRedirected({"/bin/sh", "-c", "pwd; echo \"$LAPSCOPE_E2E_PROBE:${HOME-unset}\""}, options);
  EXPECT_EQ(run.stdout_bytes, "/\nset:unset\n");
}

// Whatever locale and terminal the tests are run from, the child sees none
// of them: a test that wants a locale sets it.
TEST(RedirectedRunTest, CallersLocaleAndTerminalDoNotReachTheChild) {
  const char* kNames[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "TERM", "COLUMNS", "LINES"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : kNames) {
    const char* value = std::getenv(name);
    // The value is copied before setenv can overwrite it, and nullopt keeps "not set" apart from
    // "set but empty".
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    ::setenv(name, "C.UTF-8", 1);
  }
  RunOptions options;
  options.set_env = {{"LC_CTYPE", "C.UTF-8"}};
  RunResult run = RunRedirected(
      {"/bin/sh", "-c", "env | grep -E '^(LANG|LANGUAGE|LC_[A-Z]*|TERM|COLUMNS|LINES)=' | sort"}, options);
  // setenv changed the whole test process, so the caller's values go back before anything is
  // checked.
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // All seven names were set in the parent, so any that leaked would add a line here.
  EXPECT_EQ(run.stdout_bytes, "LC_CTYPE=C.UTF-8\n");
}

TEST(RedirectedRunTest, TimeoutKillsTheChild) {
  RunOptions options;
  options.timeout = std::chrono::milliseconds(200);
  // Killed, not waited for: a sleep that ran out would have exited 0.
  RunResult run = RunRedirected({"/bin/sleep", "20"}, options);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.Describe(), "signal 9 (timed out)");
}

TEST(RedirectedRunTest, MissingProgramIsStatus127) {
  EXPECT_EQ(RunRedirected({"/nonexistent/lapscope"}).Describe(), "exit 127");
}

TEST(TmuxSessionTest, ShellRunsInFixedEnvironmentAndSize) {
  SessionOptions options;
  options.working_dir = "/";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.started()) << tmux.last_snapshot().Dump();
  EXPECT_EQ(tmux.last_snapshot().rows.size(), 25u);
  EXPECT_EQ(tmux.last_snapshot().Row(1), "$");
  // With its prompt the command takes 73 of the 80 columns; a longer one would wrap and shift the
  // rows checked below.
  tmux.Run("echo \"$LANG:$PS1:$HOME:$(pwd)\"; stty size; test -n \"$TERM\" && echo term");
  ASSERT_TRUE(tmux.WaitForPrompt()) << tmux.last_snapshot().Dump();
  // PS1 is "$ " with its space, while Row(1) above reads "$": rows come without trailing blanks.
  EXPECT_EQ(tmux.last_snapshot().Row(2), "C.UTF-8:$ :/:/") << tmux.last_snapshot().Dump();
  EXPECT_EQ(tmux.last_snapshot().Row(3), "25 80") << tmux.last_snapshot().Dump();
  EXPECT_EQ(tmux.last_snapshot().Row(4), "term") << tmux.last_snapshot().Dump();
  // Three output rows put the new prompt on row 5, and the cursor stands after "$ ", in column 3,
  // counted from 1.
  EXPECT_EQ(tmux.last_snapshot().cursor.row, 5);
  EXPECT_EQ(tmux.last_snapshot().cursor.column, 3);
}

TEST(TmuxSessionTest, SeesCursorVisibilityAndNamedKeys) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.started()) << tmux.last_snapshot().Dump();
  // read waits for a line; the cursor stays hidden until it has it.
  tmux.Run("printf '\\033[?25l'; read line; printf '\\033[?25h'; echo \"got [$line]\"");
  ASSERT_TRUE(tmux.WaitFor([](const PaneSnapshot& s) { return !s.cursor.visible; }))
      << tmux.last_snapshot().Dump();
  // The leading dash and the quotes would show if the text were taken as an option or unquoted on
  // its way.
  tmux.SendLiteral("-x 'y'");
  tmux.SendKeys({"Space", "Enter"});
  ASSERT_TRUE(tmux.WaitForPrompt()) << tmux.last_snapshot().Dump();
  // Row 1 holds the command, row 2 the echoed input. read strips the trailing Space, so none
  // stands before the bracket.
  EXPECT_EQ(tmux.last_snapshot().FindRow("got [-x 'y']"), 3) << tmux.last_snapshot().Dump();
  EXPECT_TRUE(tmux.last_snapshot().cursor.visible);
}

TEST(TmuxSessionTest, ResizeReachesTheShell) {
  SessionOptions options;
  options.rows = 24;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.started()) << tmux.last_snapshot().Dump();
  tmux.Resize(60, 40);
  ASSERT_TRUE(tmux.WaitFor([](const PaneSnapshot& s) { return s.rows.size() == 40; }))
      << tmux.last_snapshot().Dump();
  tmux.Run("stty size");
  // Resize takes columns first, stty prints rows first: Resize(60, 40) reads "40 60".
  ASSERT_TRUE(tmux.WaitForText("40 60")) << tmux.last_snapshot().Dump();
}

TEST(TmuxSessionTest, CaptureWithEscapesShowsColours) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.started()) << tmux.last_snapshot().Dump();
  tmux.Run("printf '\\033[37;40mgrey\\033[0m\\n'");
  ASSERT_TRUE(tmux.WaitForPrompt()) << tmux.last_snapshot().Dump();
  // tmux writes colours in its own form, so the single 37;40 comes back as two sequences. The
  // typed command cannot match, as it holds no real ESC.
  EXPECT_NE(tmux.CaptureWithEscapes().find("\033[37m\033[40mgrey"), std::string::npos)
      << tmux.CaptureWithEscapes();
}

TEST(TmuxSessionTest, SessionsSideBySideHaveTheirOwnServers) {
  TmuxSession first;
  TmuxSession second;
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  EXPECT_NE(first.socket_name(), second.socket_name());
  first.Run("echo first");
  ASSERT_TRUE(first.WaitForPrompt());
  EXPECT_FALSE(second.Snapshot().Contains("first"));
}

TEST(ShellQuoteTest, QuotesForThePaneShell) {
  EXPECT_EQ(ShellQuote("/?"), "'/?'");
  // Single quotes cannot hold a single quote, so the string is closed, an escaped quote added, and
  // the string opened again.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  // Without the quotes an empty argument would vanish from the command line.
  EXPECT_EQ(ShellQuote(""), "''");
}

}  // namespace
}  // namespace lapscope_e2e
