// Every command the README and the guides beside the manual page show (an
// indented line outside a fenced block) is run by a test, as a reader would
// copy it: the quick start's build and the fuzzing example here, in a copy
// of the source tree; the usage examples by the manual page's examples,
// which hold them (ManualExamplesTest), and the redirected examples there
// here, in a folder of samples; the install and package commands by the
// package test; the test command by the CI job. A command that none of them
// runs fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

namespace fs = std::filesystem;

fs::path SourceDir() { return LAPSCOPE_SOURCE_DIR; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReadmeCommand {
  int line = 0;
  std::string section;  // the document and the "## " heading it stands under
  std::string text;
};

// The documents whose indented lines are commands.
const char* const kDocuments[] = {"README.md", "docs/DEVELOPMENT.md", "docs/TERMINALS.md", "docs/PLATFORMS.md"};

std::vector<ReadmeCommand> ReadmeCommands() {
  std::vector<ReadmeCommand> commands;
  for (const char* document : kDocuments) {
    std::istringstream in(ReadAll(SourceDir() / document));
    std::string line;
    std::string section;
    bool fenced = false;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.find("```") != std::string::npos) fenced = !fenced;
      if (fenced) continue;
      if (line.rfind("## ", 0) == 0) section = line.substr(3);
      if (line.rfind("    ", 0) == 0 && line.size() > 4 && line[4] != ' ') {
        commands.push_back({number, std::string(document) + ": " + section, line.substr(4)});
      }
    }
  }
  return commands;
}

bool StartsWith(const std::string& text, std::string_view start) { return text.rfind(start, 0) == 0; }

// The documents' one command that begins so.
std::string CommandStarting(std::string_view start) {
  std::string found;
  for (const ReadmeCommand& command : ReadmeCommands()) {
    if (StartsWith(command.text, start)) {
      EXPECT_EQ(found, "") << "two commands begin '" << start << "'";
      found = command.text;
    }
  }
  EXPECT_NE(found, "") << "no command begins '" << start << "'";
  return found;
}

// The manual page's one example command line that is exactly this, as the
// reader sees it (these need no roff escape).
std::string ManualExample(std::string_view command) {
  std::istringstream in(ReadAll(SourceDir() / "docs/lapscope.1"));
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (line == ".B " + std::string(command)) found = line.substr(3);
  }
  EXPECT_EQ(found, command) << "docs/lapscope.1 has no example '.B " << command << "'";
  return found;
}

// Where the commands that are run elsewhere are run, by their start (or,
// whole, the command itself).
struct RunElsewhere {
  std::string_view start;
  fs::path runner;          // the file that runs them
  std::string_view marker;  // what in that file takes them from the README
  bool whole = false;

  bool Runs(const std::string& command) const {
    return whole ? command == start : StartsWith(command, start);
  }
};

const RunElsewhere kRunElsewhere[] = {
    {"scripts/test", ".ci/run", "test_line='    scripts/test'", true},
    {"cmake --install ", "tests/package/check_package.sh", "readme_command 'cmake --install '"},
    {"scripts/install-packages deb ", "tests/package/check_package.sh",
     "readme_command 'scripts/install-packages deb '"},
    {"apt-get install ", "tests/package/check_package.sh", "readme_command 'apt-get install '"},
};

// Run by the tests below.
const std::string_view kRunHere[] = {
    "scripts/install-packages build ",
    "cmake --preset fuzz ",
    "mkdir -p build/seeds ",
};

TEST(ReadmeCommandsTest, EveryCommandIsRunByATest) {
  const std::vector<ReadmeCommand> commands = ReadmeCommands();
  ASSERT_FALSE(commands.empty());
  for (const ReadmeCommand& command : commands) {
    SCOPED_TRACE("README.md line " + std::to_string(command.line) + ": " + command.text);
    // The manual page's examples hold these and run them
    // (ManualExamplesTest).
    if (command.section == "README.md: Usage") continue;
    const auto elsewhere = std::find_if(std::begin(kRunElsewhere), std::end(kRunElsewhere),
                                        [&](const RunElsewhere& r) { return r.Runs(command.text); });
    if (elsewhere != std::end(kRunElsewhere)) {
      EXPECT_NE(ReadAll(SourceDir() / elsewhere->runner).find(elsewhere->marker), std::string::npos)
          << elsewhere->runner << " does not take it from the README";
      continue;
    }
    EXPECT_TRUE(std::any_of(std::begin(kRunHere), std::end(kRunHere), [&](std::string_view start) {
      return StartsWith(command.text, start);
    })) << "no test runs this command: run it in readme_commands_test.cc, or from where it is run";
  }
}

using ReadmeExamplesTest = LapscopeE2eTest;

RunResult RunScript(const std::string& script, const fs::path& dir, const fs::path& bin_dir,
                    std::chrono::milliseconds timeout = kDefaultWait) {
  RunOptions options;
  options.working_dir = dir;
  options.stdin_bytes = "x";
  options.timeout = timeout;
  options.set_env = {
      {"PATH", bin_dir.string() + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"}};
  return RunRedirected({"/bin/sh", "-c", script}, options);
}

TEST_F(ReadmeExamplesTest, TheRedirectedExamplesLeaveWhatTheManualSays) {
  const RunResult syntax = RunScript(ManualExample("lapscope /? < /dev/null > out"), work_dir(), bin_dir());
  EXPECT_EQ(syntax.Describe(), "exit 0") << syntax.stderr_bytes;
  const std::string out = ReadWorkFile("out");
  EXPECT_EQ(out, StreamBytes(SyntaxScreenLines(NoticeOf(out))));

  const RunResult check = RunScript(ManualExample("printf x | lapscope V105.TRK > out"), work_dir(), bin_dir());
  EXPECT_EQ(check.Describe(), "exit 0") << check.stderr_bytes;
  const std::string checked = ReadWorkFile("out");
  // The listing of the existence test: the folder, the cell, the free bytes.
  std::istringstream lines(checked);
  std::string folder, cell, free_bytes;
  std::getline(lines, folder);
  std::getline(lines, cell);
  std::getline(lines, free_bytes);
  EXPECT_EQ(folder.rfind("C:\\", 0), 0u) << checked;
  EXPECT_EQ(cell, "V105    .TRK      \r") << checked;
  EXPECT_NE(free_bytes.find(" Bytes free\r"), std::string::npos) << checked;
  const std::string screen =
      StreamBytes(Concat(VerdictScreenLines(NoticeOf(checked), "V105.TRK", kSentence105), FarewellLines()));
  EXPECT_EQ(checked.substr(folder.size() + cell.size() + free_bytes.size() + 3), screen) << checked;
}

// A copy of the source tree as a clone has it: no build, no history.
class SourceCopyTest : public LapscopeE2eTest {
 protected:
  void SetUp() override {
    LapscopeE2eTest::SetUp();
    copy_ = work_dir().parent_path() / "source";
    fs::create_directory(copy_);
    for (const auto& entry : fs::directory_iterator(SourceDir())) {
      const std::string name = entry.path().filename().string();
      if (name == "build" || name == ".git") continue;
      fs::copy(entry.path(), copy_ / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
  }
  fs::path copy_;
};

constexpr std::chrono::milliseconds kBuildWait{240000};

// The quick start's first command: it builds the program alone and shows a
// sample's verdict, which the key ends.
TEST_F(SourceCopyTest, TheQuickStartBuildsTheProgramAndChecksASample) {
  const RunResult run =
      RunScript(CommandStarting("scripts/install-packages build "), copy_, bin_dir(), kBuildWait);
  ASSERT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
  EXPECT_NE(run.stdout_bytes.find(std::string(kSentence105) + "\r\n"), std::string::npos) << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find(std::string(kFarewell) + "\r\n"), std::string::npos) << run.stdout_bytes;
  EXPECT_EQ(ReadAll(copy_ / "build/try/RESULTS.TXT"), "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n");
}

// The fuzzing example, run for a moment instead of its minute.
TEST_F(SourceCopyTest, TheFuzzingExampleBuildsAndRunsATarget) {
  const RunResult build = RunScript(CommandStarting("cmake --preset fuzz "), copy_, bin_dir(), kBuildWait);
  ASSERT_EQ(build.Describe(), "exit 0") << build.stderr_bytes;
  std::string fuzz = CommandStarting("mkdir -p build/seeds ");
  const std::string minute = "-max_total_time=60";
  const size_t at = fuzz.find(minute);
  ASSERT_NE(at, std::string::npos) << fuzz;
  fuzz.replace(at, minute.size(), "-max_total_time=2");
  const RunResult run = RunScript(fuzz, copy_, bin_dir(), kBuildWait);
  EXPECT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
  EXPECT_NE(run.stderr_bytes.find("Done "), std::string::npos) << run.stderr_bytes;
}

}  // namespace
}  // namespace lapscope_e2e
