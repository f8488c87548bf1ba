// The hint after a one-shot check: where the shell named a file that the
// check did not reach (a long name, a folder with a long name on the way, a
// case variant that another file's DOS name stands for), one line on
// standard error names the DOS path that reaches it. The screens, the log
// and the exit status are those of the check as it is; typed at the prompt,
// a name gets no hint.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// Where a typed-back path would not reach the file, no line names one: a
// hidden file, which no search lists, gets a line that says it is hidden;
// a DOS name whose bytes the locale cannot show (as "?", a wildcard) gets
// none. A ".." after a linked folder leads where the host takes it.
TEST_F(ShellHintTest, NamesNoPathThatDoesNotReachTheFile) {
  const std::string here = DosWorkDir();
  WriteWorkFile(".secret.trk", "\x05");
  WriteWorkFile("\xc3\xa9 long.trk", "\x05");
  std::filesystem::create_directories(work_dir() / "REAL/SUB");
  WriteWorkFile("REAL/X.TRK", "\x02");
  std::filesystem::create_directory_symlink("REAL/SUB", work_dir() / "LINKDIR");
  struct Case {
    const char* argument;
    const char* locale;  // "": none (C)
    std::string hint;    // "": none
  };
  const Case cases[] = {
      {".secret.trk", "",
       "lapscope: .secret.trk is hidden: lapscope finds no file whose name begins with a dot\n"},
      {"\xc3\xa9 long.trk", "", ""},
      {"\xc3\xa9 long.trk", "C.UTF-8", "lapscope: \xc3\xa9 long.trk is " + here + "\\\xc3\xa9LONG~1.TRK\n"},
      {"LINKDIR/../X.TRK", "", "lapscope: LINKDIR/../X.TRK is " + here + "\\REAL\\X.TRK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.argument) + " in '" + c.locale + "'");
    RunOptions options;
    options.working_dir = work_dir();
    options.stdin_bytes = "x";
    if (*c.locale != '\0') options.set_env = {{"LC_ALL", c.locale}};
    const RunResult run = RunRedirected({LapscopeBinary().string(), c.argument}, options);
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, c.hint);
    EXPECT_NE(run.stdout_bytes.find(kNotFound), std::string::npos) << run.stdout_bytes;
  }
  // The path the hint names checks the file, typed back as it stands.
  const std::string through_link = here + "\\REAL\\X.TRK";
  const RunResult followed = RunLapscope({through_link}, "x");
  EXPECT_EQ(followed.stderr_bytes, "");
  EXPECT_NE(ReadWorkFile("RESULTS.TXT").find("Track: " + through_link + "\r\nVersion: 1.02\r\n"),
            std::string::npos);
}

// A check whose results log cannot be written shows the not-found screen
// for a file that exists; the line names the log and the host's reason.
TEST_F(ShellHintTest, TheLogThatCouldNotBeWrittenIsNamedWithTheReason) {
  std::filesystem::create_directory(work_dir() / "RESULTS.TXT");
  const RunResult run = RunLapscope({"V105.TRK"}, "x");
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_EQ(LastScreen(run.stdout_bytes),
            StreamBytes(Concat(NotFoundScreenLines(NoticeOf(run.stdout_bytes), "V105.TRK"), FarewellLines())));
  EXPECT_EQ(run.stderr_bytes, "lapscope: the results log " + (work_dir() / "RESULTS.TXT").string() +
                                  " could not be written: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(work_dir() / "RESULTS.TXT"));

  // Held by another program's lock past the wait: the layer's own words.
  std::filesystem::remove(work_dir() / "RESULTS.TXT");
  WriteWorkFile("results.txt", "");
  const int held = ::open((work_dir() / "results.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const RunResult locked = RunLapscope({"V105.TRK"}, "x");
  ::close(held);
  EXPECT_EQ(locked.Describe(), "exit 0");
  EXPECT_NE(locked.stdout_bytes.find("V105.TRK" + std::string(kNotFound)), std::string::npos);
  EXPECT_EQ(locked.stderr_bytes, "lapscope: the results log " + (work_dir() / "results.txt").string() +
                                     " could not be written: locked by another program\n");
  EXPECT_EQ(ReadWorkFile("results.txt"), "");

  // Typed at the prompt, a check gets no line.
  std::filesystem::remove(work_dir() / "results.txt");
  std::filesystem::create_directory(work_dir() / "RESULTS.TXT");
  const RunResult typed = RunLapscope({}, "V105.TRK\r xquit\r");
  EXPECT_EQ(typed.Describe(), "exit 0");
  EXPECT_EQ(typed.stderr_bytes, "");
}

// Several names, each an existing file: they are joined into one name that
// is not found, and the line says that lapscope checks one at a time.
TEST_F(ShellHintTest, SeveralFilesGetTheLoop) {
  const std::string loop =
      "lapscope: 3 files were named, and lapscope checks one track at a time: for f in *.TRK; do lapscope "
      "\"$f\"; done\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string hint;
  };
  const Case cases[] = {
      {{"V102.TRK", "V103.TRK", "V105.TRK"}, loop},
      {{"V102.TRK", "missing.trk", "V105.TRK"}, ""},  // not each a file
      {{"V102.TRK", "Downloads", "V105.TRK"}, ""},    // a folder
      {{"V102.TRK"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const std::string log_before = ReadWorkFile("RESULTS.TXT");
    const RunResult run = RunLapscope(c.arguments, "x");
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, c.hint);
    if (!c.hint.empty()) {
      EXPECT_EQ(
          LastScreen(run.stdout_bytes),
          StreamBytes(Concat(NotFoundScreenLines(NoticeOf(run.stdout_bytes), "V102.TRK V103.TRK V105.TRK"),
                             FarewellLines())));
      EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), log_before);
    }
  }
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
