// One-shot checks: lapscope NAME classifies the sample tracks, shows the
// verdict or the not-found screen, and appends the record to RESULTS.TXT.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

using OneShotCheckTest = LapscopeE2eTest;

// One row drives a whole run: typed goes on the command line, shown is expected both on the screen
// and in the log, sentence only on the screen and log_line only in the log.
struct VerdictCase {
  const char* typed;  // the argument as typed
  const char* shown;  // TrackName: the argument upper-cased
  std::string_view sentence;
  std::string_view log_line;
};

// The two v105 rows differ only in the case of the typed name and expect the same screen and
// record, so the case typed must not matter.
const VerdictCase kVerdicts[] = {
    {"v102.trk", "V102.TRK", kSentence102, "Version: 1.02"},
    {"V103.TRK", "V103.TRK", kSentence103, "Version: 1.03"},
    {"v105.trk", "V105.TRK", kSentence105, "Version: 1.05"},
    {"V105.trk", "V105.TRK", kSentence105, "Version: 1.05"},
    {"badtrack.trk", "BADTRACK.TRK", kSentenceNotValid, kLogNotValid},
};

// The empty line closes a record, so the log of several runs is the plain concatenation of their
// records.
std::string Record(const std::string& track_name, std::string_view log_line) {
  return "Track: " + track_name + "\r\n" + std::string(log_line) + "\r\n\r\n";
}

// The stream from the last banner on: the directory listing of the
// existence test comes before it, and ClearScreen writes nothing.
std::string LastScreen(const std::string& stream) {
  // The line end is part of the search, so only a banner that ends its line counts. With no banner
  // the whole stream comes back, and a failed comparison shows all of the output.
  size_t at = stream.rfind(std::string(kBanner) + "\r\n");
  return at == std::string::npos ? stream : stream.substr(at);
}

TEST_F(OneShotCheckTest, VerdictScreenAndRecordForEachSample) {
  for (const auto& c : kVerdicts) {
    SCOPED_TRACE(std::string("lapscope ") + c.typed);
    // Runs append to the log, so a record left by the row before would break the exact comparison
    // below. On the first pass there may be no file, which remove does not treat as an error.
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    RunResult run = RunLapscope({c.typed}, "x");
    // The notice is read from the output and put back into the expected screen, so its wording is
    // not checked, only that there is one.
    std::string notice = NoticeOf(run.stdout_bytes);
    EXPECT_FALSE(notice.empty()) << run.stdout_bytes;
    EXPECT_EQ(LastScreen(run.stdout_bytes),
              StreamBytes(Concat(VerdictScreenLines(notice, c.shown, c.sentence), FarewellLines())));
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record(c.shown, c.log_line));
    EXPECT_EQ(run.Describe(), "exit 0");
  }
}

TEST_F(OneShotCheckTest, RecordsOfSeveralRunsFollowOneAnother) {
  RunLapscope({"v105.trk"}, "x");
  RunLapscope({"v105.trk"}, "x");
  RunLapscope({"badtrack.trk"}, "x");
  // The log is not removed between the runs: a track checked twice must give two records, in the
  // order of the runs.
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("V105.TRK", "Version: 1.05") +
                                             Record("V105.TRK", "Version: 1.05") +
                                             Record("BADTRACK.TRK", kLogNotValid));
}

TEST_F(OneShotCheckTest, MissingFileGetsNotFoundScreenAndNoRecord) {
  RunResult run = RunLapscope({"nosuch.trk"}, "x");
  std::string notice = NoticeOf(run.stdout_bytes);
  EXPECT_FALSE(notice.empty()) << run.stdout_bytes;
  EXPECT_EQ(LastScreen(run.stdout_bytes),
            StreamBytes(Concat(NotFoundScreenLines(notice, "NOSUCH.TRK"), FarewellLines())));
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
  // Both spellings are looked for, as they are different files where names are case-sensitive: the
  // check must not create the file it fails to find.
  EXPECT_FALSE(WorkFileExists("NOSUCH.TRK"));
  EXPECT_FALSE(WorkFileExists("nosuch.trk"));
}

// Among 10,000 all-letters names, a name typed in upper case is owned by
// the first of its 2,048 spellings in byte order that exists: MONZArng.trk
// (spelling 63) before the user's own monzarng.trk (2,047), as the one read
// of the folder that a name of so many spellings takes tells.
TEST_F(OneShotCheckTest, AmongThousandsOfNamesTheFirstSpellingOwnsTheName) {
  std::string name = "aaaaaaaa.trk";
  for (int i = 0; i < 10000; ++i) {
    // Writes i in base 26 with a as zero, last letter first: 27 gives aaaaaabb.trk and 9999 gives
    // aaaaaoup.trk. Below 26^3 = 17,576 the first five letters stay a, so no name meets
    // monzarng.trk.
    for (int k = 7, n = i; k >= 0; --k, n /= 26)
      name[static_cast<std::size_t>(k)] = static_cast<char>('a' + n % 26);
    WriteWorkFile(name, "\x02");
  }
  WriteWorkFile("monzarng.trk", "\x05");
  RunResult run = RunLapscope({"monzarng.trk"}, "x");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("MONZARNG.TRK", "Version: 1.05"));
  // With 11 letters, upper case counting as bit 0 and lower as 1, the six lower-case letters of
  // rngtrk give 63 and all eleven give 2,047. The differing content byte shows in the verdict
  // which file was read.
  WriteWorkFile("MONZArng.trk", "\x03");
  run = RunLapscope({"MONZARNG.TRK"}, "x");
  std::string notice = NoticeOf(run.stdout_bytes);
  EXPECT_EQ(LastScreen(run.stdout_bytes),
            StreamBytes(Concat(VerdictScreenLines(notice, "MONZARNG.TRK", kSentence103), FarewellLines())));
  // The same name gives 1.05 and then 1.03: the new file took it over though the old one is still
  // there.
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"),
            Record("MONZARNG.TRK", "Version: 1.05") + Record("MONZARNG.TRK", "Version: 1.03"));
  EXPECT_EQ(run.Describe(), "exit 0");
}

using OneShotInTerminalTest = TerminalRowsTest;

TEST_P(OneShotInTerminalTest, VerdictScreen) {
  auto tmux = StartSession(80, rows());
  ASSERT_TRUE(tmux);
  // The shell prints the exit status after the run, so it can be read from the pane as rc=0.
  tmux->Run("lapscope v105.trk; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  PaneSnapshot waiting = tmux->last_snapshot();
  std::vector<std::string> screen = VerdictScreenLines(waiting.Row(2), "V105.TRK", kSentence105);
  for (size_t i = 0; i < screen.size(); ++i) {
    // Rows of the pane count from 1, the expected lines from 0.
    EXPECT_EQ(waiting.Row(static_cast<int>(i) + 1), screen[i]) << "row " << i + 1 << "\n" << waiting.Dump();
  }
  EXPECT_FALSE(waiting.cursor.visible) << waiting.Dump();

  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  // These rows fix the layout below the verdict screen: an empty row, the farewell, and the
  // shell's output on the very next row.
  EXPECT_EQ(after.Row(11), "") << after.Dump();
  EXPECT_EQ(after.Row(12), kFarewell) << after.Dump();
  EXPECT_EQ(after.Row(13), "rc=0") << after.Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n");
}

TEST_P(OneShotInTerminalTest, NotFoundScreen) {
  auto tmux = StartSession(80, rows());
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope nosuch.trk; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  PaneSnapshot waiting = tmux->last_snapshot();
  std::vector<std::string> screen = NotFoundScreenLines(waiting.Row(2), "NOSUCH.TRK");
  for (size_t i = 0; i < screen.size(); ++i) {
    EXPECT_EQ(waiting.Row(static_cast<int>(i) + 1), screen[i]) << "row " << i + 1 << "\n" << waiting.Dump();
  }
  // The loop compares row 2 with text taken from that same row, so a missing notice would pass
  // there; it is caught here.
  EXPECT_FALSE(waiting.Row(2).empty()) << waiting.Dump();

  tmux->SendKeys({"Escape"});
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  // The not-found screen is shorter, so the farewell stands four rows higher than after a verdict.
  EXPECT_EQ(after.Row(8), kFarewell) << after.Dump();
  EXPECT_EQ(after.Row(9), "rc=0") << after.Dump();
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

// A TEST_P body runs only for the values an instantiation supplies; rows() in both tests above
// gets its value from here.
LAPSCOPE_AT_25_AND_24_ROWS(OneShotInTerminalTest);

}  // namespace
}  // namespace lapscope_e2e
