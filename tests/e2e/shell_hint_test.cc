// The hint after a one-shot check: where the shell named a file that the
// check did not reach (a long name, a folder with a long name on the way, a
// case variant that another file's DOS name stands for), one line on
// standard error names the DOS path that reaches it. The screens, the log
// and the exit status are those of the check as it is; typed at the prompt,
// a name gets no hint.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

class ShellHintTest : public LapscopeE2eTest {
 protected:
  void SetUp() override {
    LapscopeE2eTest::SetUp();
    std::filesystem::create_directory(work_dir() / "Downloads");
    WriteWorkFile("my track.trk", "\x03");
    WriteWorkFile("Monza.TRK", "\x02");
    WriteWorkFile("monza.trk", "\x05");
    WriteWorkFile("Downloads/V105.TRK", "\x05");
  }

  // The working directory as the drive shows it: the first line of a
  // listing.
  std::string DosWorkDir() {
    const RunResult run = RunLapscope({"*.TRK"});
    return run.stdout_bytes.substr(0, run.stdout_bytes.find("\r\n"));
  }

  // From the last banner on: a one-shot check's listing comes before it.
  static std::string LastScreen(const std::string& stream) {
    const size_t at = stream.rfind(std::string(kBanner) + "\r\n");
    return at == std::string::npos ? stream : stream.substr(at);
  }
};

struct HintCase {
  std::string argument;
  const char* dos_name;       // after the working directory
  const char* shown_name;     // the checked name, as its screen shows it
  std::string_view sentence;  // empty: the not-found screen
  const char* record;         // what the log gains, "" for nothing
};

TEST_F(ShellHintTest, NamesTheDosPathAndChangesNothingElse) {
  const std::string here = DosWorkDir();
  ASSERT_EQ(here.rfind("C:\\", 0), 0u) << here;
  const std::string absolute = (work_dir() / "Downloads/V105.TRK").string();
  const HintCase cases[] = {
      {"my track.trk", "\\MYTRAC~1.TRK", "MY TRACK.TRK", {}, ""},
      {"monza.trk", "\\MONZA~1.TRK", "MONZA.TRK", kSentence102, "Track: MONZA.TRK\r\nVersion: 1.02\r\n\r\n"},
      {"Downloads/V105.TRK", "\\DOWNLO~1\\V105.TRK", "DOWNLOADS/V105.TRK", {}, ""},
      {absolute, "\\DOWNLO~1\\V105.TRK", nullptr, {}, ""},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string log_before = ReadWorkFile("RESULTS.TXT");
    const RunResult run = RunLapscope({c.argument}, "x");
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, "lapscope: " + c.argument + " is " + here + c.dos_name + "\n");
    const std::string notice = NoticeOf(run.stdout_bytes);
    if (c.shown_name != nullptr) {
      const std::vector<std::string> screen = c.sentence.empty()
                                                  ? NotFoundScreenLines(notice, c.shown_name)
                                                  : VerdictScreenLines(notice, c.shown_name, c.sentence);
      EXPECT_EQ(LastScreen(run.stdout_bytes), StreamBytes(Concat(screen, FarewellLines())));
    }
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), log_before + c.record);

    // The path the hint names checks the file the shell named.
    const std::string dos = here + c.dos_name;
    const RunResult followed = RunLapscope({dos}, "x");
    EXPECT_EQ(followed.stderr_bytes, "");
    EXPECT_NE(ReadWorkFile("RESULTS.TXT").find("Track: " + dos + "\r\n"), std::string::npos);
  }
}

TEST_F(ShellHintTest, NoneWhereTheCheckReachedTheFileOrNoneWasNamed) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{"V105.TRK"},
                                                                                         {"v105.trk"},
                                                                                         {"Monza.TRK"},
                                                                                         {"MYTRAC~1.TRK"},
                                                                                         {"missing.trk"},
                                                                                         {"Downloads"},
                                                                                         {"/?"},
                                                                                         {"--help"},
                                                                                         {}}) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
    const RunResult run = RunLapscope(arguments, "x quit\r");
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, "");
  }
}

TEST_F(ShellHintTest, NoneForANameTypedAtThePrompt) {
  const RunResult run = RunLapscope({}, "my track.trk\r xmonza.trk\r xquit\r");
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_EQ(run.stderr_bytes, "");
  EXPECT_NE(run.stdout_bytes.find("my track.trk" + std::string(kNotFound)), std::string::npos);
}

// On a terminal the line comes after the terminal was given back: below the
// farewell, where the shell's prompt would have been.
TEST_F(ShellHintTest, OnATerminalTheLineFollowsTheFarewell) {
  const std::string here = DosWorkDir();
  auto tmux = StartSession();
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope 'my track.trk'; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForText("MY TRACK.TRK TRACK FILE NOT FOUND!")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(PressAtKeyWait(*tmux, "x"));
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  const PaneSnapshot& pane = tmux->last_snapshot();
  const int farewell = pane.FindRow(kFarewell);
  ASSERT_NE(farewell, 0) << pane.Dump();
  EXPECT_EQ(pane.Row(farewell + 1), "lapscope: my track.trk is " + here + "\\MYTRAC~1.TRK") << pane.Dump();
  EXPECT_EQ(pane.Row(farewell + 2), "rc=0") << pane.Dump();
}

}  // namespace
}  // namespace lapscope_e2e
