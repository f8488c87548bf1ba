/*
 * Plays whole runs of the main flow on real files in a temporary directory and compares what comes
 * out. A test writes its track files, queues keys, may arm a write failure or a hook, and calls
 * the fixture's Run, which builds the console, the listing and the file layer anew and returns
 * when the flow has ended. The output is then read from sink_ on the stream route or from Screen()
 * on the screen route, and the log from the disk. File names are relative, so they depend on the
 * directory that SetUp enters.
 */
#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/console_listing.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/fakes.h"
#include "host/testing/faulty_files.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so a comparison with "" does not tell a missing
// file from an empty one; fs::exists does.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the run starts. An existing file is replaced.
void Spit(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A whole run of the main flow in a temporary working directory, on fake
// routes: what reaches standard output, the screen, and the files.
class MainFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  // Runs before the members are destroyed, so the process has left the directory by the time temp_
  // goes.
  void TearDown() override { fs::current_path(old_cwd_); }

  // Runs the program with the command tail; the keys are what standard input
  // or the keyboard holds.
  void Run(std::string_view tail, OutputRoute output = OutputRoute::Stream,
           InputRoute input = InputRoute::Stream) {
    // Only these three are new in each run. The sink, the keys, the error state and the armed
    // failures carry over, so a test with several runs clears what it compares.
    console_.emplace(ConsoleSetup{output, input, 80, {1, 1}}, display_, sink_, keys_);
    listing_.emplace(*console_);
    files_.emplace(faulty_, clock_, *listing_, false);
    // Set anew from the route in each run, over any value a test gave it: a stream comes to an
    // end, a keyboard goes on waiting.
    keys_.stream_ends = input == InputRoute::Stream;
    MainFlow flow({*console_, *files_, errors_, [this] { Step(); }, terminal_, signals_, clock_},
                  NormaliseCommandTail(tail));
    flow.Run();
  }

  // Stands in for the CheckBreak that main() hands to the flow. A hook may throw from here, which
  // puts an error or a Break at a chosen point of the run.
  void Step() {
    ++steps_;
    if (on_step_) on_step_();
  }

  std::string Screen() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) {
      std::string line = RowText(console_->Grid(), row);
      // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
      // Trailing blank rows go the same way below.
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text.erase(text.find_last_not_of('\n') + 1);
  }

  // A directory of its own, named as a valid short name, so that it has no
  // alias, whose number would follow the other runs' directories beside it.
  testing::ScopedTempDir temp_{"LF"};
  // Must stay below temp_, as its initialiser reads the path from it.
  fs::path dir_ = temp_.path();
  fs::path old_cwd_;
  FakeDisplay display_;
  FakeByteSink sink_;
  FakeKeySource keys_;
  FakeSignals signals_;
  FakeTerminal terminal_;
  ErrorState errors_;
  PosixFiles posix_;
  // Wraps posix_, which therefore has to be declared first.
  FaultyFiles faulty_{posix_};
  FakeClock clock_;
  // Optional because they can only be built inside Run, with its routes. Each refers to the one
  // before it, and destruction in reverse order takes the user down before what it uses.
  std::optional<Console> console_;
  std::optional<ConsoleListing> listing_;
  std::optional<FileLayer> files_;
  std::function<void()> on_step_;
  int steps_ = 0;
};

constexpr std::string_view kBanner =
    "Sprintava Track Version Checker v1.0\r\n"
    "(C) 2026 The lapscope developers. Free software: use, share and change it.\r\n\r\n";
constexpr std::string_view kFarewell = "\r\nGENTLEMEN, START YOUR ENGINES!\r\n";

// The name is expected as the flow holds it: upper case from the command tail, as typed from the
// prompt.
std::string Record(std::string_view name, std::string_view line) {
  return "Track: " + std::string(name) + "\r\n" + std::string(line) + "\r\n\r\n";
}

struct VerdictCase {
  // A std::string, so that a lone NUL byte can be a file's content.
  std::string bytes;
  std::string_view sentence;
  std::string_view log_line;
};

TEST_F(MainFlowTest, OneShotVerdictsScreensAndRecords) {
  // The first byte decides: "\x03rest" is 1.03 in spite of what follows. An empty file is an
  // invalid track, not a missing one.
  const VerdictCase cases[] = {
      {"\x02", "This appears to be a Sprintava version 1.02 track file.", "Version: 1.02"},
      {"\x03rest", "This appears to be a Sprintava version 1.03 track file.", "Version: 1.03"},
      {"\x05", "This appears to be a Sprintava version 1.05 track file.", "Version: 1.05"},
      {"\x04", "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!",
       "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!"},
      {std::string(1, '\0'), "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!",
       "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!"},
      {"T", "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!",
       "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!"},
      {"", "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!",
       "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!"},
  };
  for (const auto& c : cases) {
    // Records are appended, so the log of the previous case would make the comparison below fail.
    fs::remove("RESULTS.TXT");
    Spit("MYTRACK.TRK", c.bytes);
    sink_.bytes.clear();
    // Answers the key wait of the verdict screen; without it the stream would end there and no
    // farewell would follow.
    keys_.PushChar(' ');
    Run("MYTRACK.TRK");
    const std::string screen = std::string(kBanner) + "Current track file: MYTRACK.TRK\r\n\r\n" +
                               std::string(c.sentence) + "\r\n\r\n" +
                               "These results have been appended to the file RESULTS.TXT.\r\n\r\n" +
                               "Press any key to exit...\r\n" + std::string(kFarewell);
    const std::string& out = sink_.bytes;
    ASSERT_GE(out.size(), screen.size()) << c.log_line << "\n" << out;
    // Only the end of the output is compared, with the length checked first so that the
    // subtraction cannot wrap.
    EXPECT_EQ(out.substr(out.size() - screen.size()), screen) << c.log_line;
    EXPECT_EQ(Slurp("RESULTS.TXT"), Record("MYTRACK.TRK", c.log_line));
  }
}

TEST_F(MainFlowTest, TheRecordReachesTheDiskOnlyAtTheEnd) {
  Spit("V.TRK", "\x05");
  // A value the log cannot give, so the test also fails if the hook never runs.
  std::string during_wait = "unseen";
  keys_.stream_ends = false;
  keys_.on_wait = [&] {
    during_wait = Slurp("RESULTS.TXT");
    keys_.PushChar('k');
  };
  Run("v.trk", OutputRoute::Stream, InputRoute::Keyboard);
  EXPECT_EQ(during_wait, "");
  // 14 bytes for the name line, 15 for the version line and 2 for the empty one, each with its CR
  // LF.
  EXPECT_EQ(Slurp("RESULTS.TXT").size(), 31u);  // "Track: V.TRK", "Version: 1.05", ""
}

TEST_F(MainFlowTest, AMissingFileGetsTheNotFoundScreenAndNoFileIsCreated) {
  keys_.PushChar(' ');
  Run("nothere.trk");
  const std::string tail = std::string(kBanner) + "NOTHERE.TRK TRACK FILE NOT FOUND!\r\n\r\n" +
                           "Press any key to exit...\r\n" + std::string(kFarewell);
  ASSERT_GE(sink_.bytes.size(), tail.size());
  EXPECT_EQ(sink_.bytes.substr(sink_.bytes.size() - tail.size()), tail);
  EXPECT_FALSE(fs::exists("NOTHERE.TRK"));
  EXPECT_FALSE(fs::exists("RESULTS.TXT"));
  // These words belong to the fatal report: a missing file has to end in the trap's screen
  // instead.
  EXPECT_EQ(sink_.bytes.find("Hit any key"), std::string::npos);
}

TEST_F(MainFlowTest, TheSyntaxScreenAndTheEndOfInputAtItsKeyWait) {
  Run("/Help");
  // The whole output is compared. No key is queued, so the input ends at the key wait and the run
  // stops without the farewell.
  EXPECT_EQ(sink_.bytes,
            std::string(kBanner) + "Syntax:\r\n\r\nLAPSCOPE <short_filename>\r\n\r\n" +
                "where <short_filename> is a Sprintava track file including the .TRK extension.\r\n\r\n" +
                "Press any key to exit...\r\n");
}

TEST_F(MainFlowTest, CheckingTheLogItselfEndsInTheNotFoundScreenAfterTheVerdictHead) {
  // The log begins with the T of "Track:", which is no version byte, hence the verdict "not valid"
  // before the log is opened for the record.
  Spit("RESULTS.TXT", Record("OLD.TRK", "Version: 1.02"));
  keys_.PushChar(' ');
  Run("results.txt");
  const std::string& out = sink_.bytes;
  const std::string head =
      std::string(kBanner) + "Current track file: RESULTS.TXT\r\n\r\n" +
      "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!\r\n\r\n";
  const std::string not_found = std::string(kBanner) + "RESULTS.TXT TRACK FILE NOT FOUND!\r\n";
  const auto at = out.find(head);
  ASSERT_NE(at, std::string::npos) << out;
  // The second screen must follow the verdict sentence directly, without the line about appended
  // results.
  EXPECT_EQ(out.substr(at + head.size(), not_found.size()), not_found);
  EXPECT_EQ(Slurp("RESULTS.TXT"), Record("OLD.TRK", "Version: 1.02"));
}

TEST_F(MainFlowTest, AFullDiskAtTheEndGivesTheReportInLine90BelowTheFarewell) {
  Spit("V.TRK", "\x02");
  faulty_.ShortWrite(1, 5);
  keys_.stream_ends = false;
  keys_.PushChar(' ');
  // The queued space is for the exit wait; the hook supplies further keys, such as the one the
  // fatal report waits for.
  keys_.on_wait = [&] { keys_.PushChar('k'); };
  Run("v.trk", OutputRoute::Screen, InputRoute::Keyboard);
  const std::string screen = Screen();
  const auto farewell = screen.find(
      "Press any key to exit...\n\nGENTLEMEN, START YOUR ENGINES!\n\nDisk full in line 90 of module LAPSCOPE at address ");
  ASSERT_NE(farewell, std::string::npos) << screen;
  // The text found above is 109 characters long and holds no colon, so one found from offset 100
  // on lies behind it, where the address is printed.
  EXPECT_NE(screen.find(":", farewell + 100), std::string::npos);
  // Two line feeds and 31 characters.
  EXPECT_EQ(screen.substr(screen.size() - 33), "\n\nHit any key to return to system");
  EXPECT_EQ(Slurp("RESULTS.TXT"), "");  // not a torn record
  // The way out through the fatal report gives the terminal back once, not a second time.
  EXPECT_EQ(terminal_.restores, 1);
}

// A removable drive whose medium was taken out before the write-out (the
// host's NotReady, which Windows gives as ERROR_NOT_READY): the report of
// line 90 says so, and the record is not torn.
TEST_F(MainFlowTest, ADriveWithoutItsMediumAtTheEndGivesDiskNotReadyInLine90) {
  Spit("V.TRK", "\x02");
  faulty_.Fail(FaultyFiles::Call::WriteAt, 1, HostFailure::NotReady);
  keys_.stream_ends = false;
  keys_.PushChar(' ');
  keys_.on_wait = [&] { keys_.PushChar('k'); };
  Run("v.trk", OutputRoute::Screen, InputRoute::Keyboard);
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Press any key to exit...\n\nGENTLEMEN, START YOUR ENGINES!\n\n"
                        "Disk not ready in line 90 of module LAPSCOPE at address "),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.substr(screen.size() - 33), "\n\nHit any key to return to system");
  EXPECT_EQ(Slurp("RESULTS.TXT"), "");
}

TEST_F(MainFlowTest, AnErrorWhileTheNotFoundScreenIsShownIsFatalInLine70) {
  bool thrown = false;
  on_step_ = [&] {
    // The handler becomes active when the trap takes the error of the missing file, so this second
    // error strikes inside the trap. The flag keeps the hook from raising it again in later steps.
    if (errors_.handler_active && !thrown) {
      thrown = true;
      RaiseError(ErrorCode::DeviceIoError);
    }
  };
  keys_.PushChar(' ');
  Run("nothere.trk");
  EXPECT_NE(sink_.bytes.find("\r\nDevice I/O error in line 70 of module LAPSCOPE at address "), std::string::npos)
      << sink_.bytes;
  EXPECT_EQ(sink_.bytes.find("GENTLEMEN"), std::string::npos);
}

TEST_F(MainFlowTest, InteractiveChecksFollowOneAnotherUntilQuit) {
  Spit("GOOD.TRK", "\x03");
  // Each name ends with CR, and the space after it answers the key wait of the screen that
  // follows. "qUIT" is taken as a file name; "quit" ends the run.
  keys_.PushText("missing.trk\r good.trk\r gone.trk\r qUIT\r quit\r");
  Run("");
  const std::string& out = sink_.bytes;
  const std::string prompt =
      std::string(kBanner) +
      "Enter short filename of track file including .TRK extension (type QUIT to exit).\r\n\r\n? ";
  std::size_t prompts = 0;
  for (auto at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1)) ++prompts;
  // One prompt for each of the four names and one for the final quit.
  EXPECT_EQ(prompts, 5u);
  EXPECT_NE(out.find("missing.trk TRACK FILE NOT FOUND!\r\n\r\nPress any key to continue...\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("Current track file: good.trk\r\n"), std::string::npos);
  EXPECT_NE(out.find("gone.trk TRACK FILE NOT FOUND!"), std::string::npos);
  EXPECT_NE(out.find("qUIT TRACK FILE NOT FOUND!"), std::string::npos);
  // The 6 is the length of "quit" with its CR LF.
  EXPECT_EQ(out.substr(out.size() - prompt.size() - 6 - kFarewell.size()),
            prompt + "quit\r\n" + std::string(kFarewell));
  EXPECT_EQ(Slurp("RESULTS.TXT"), Record("good.trk", "Version: 1.03"));
  EXPECT_EQ(out.find("Redo from start"), std::string::npos);
}

TEST_F(MainFlowTest, InteractiveRecordReachesTheDiskWhenTheNextPromptIsShown) {
  Spit("GOOD.TRK", "\x05");
  keys_.PushText("good.trk\r");
  std::string at_key_wait = "unseen";
  keys_.stream_ends = false;
  int waits = 0;
  keys_.on_wait = [&] {
    // The first wait is at the verdict screen, where the record must not be on disk yet. Later
    // waits are at the prompt, where quit is typed.
    if (++waits == 1) {
      at_key_wait = Slurp("RESULTS.TXT");
      keys_.PushChar(' ');
    } else {
      keys_.PushText("quit\r");
    }
  };
  Run("", OutputRoute::Stream, InputRoute::Keyboard);
  EXPECT_EQ(at_key_wait, "");
  EXPECT_EQ(Slurp("RESULTS.TXT"), Record("good.trk", "Version: 1.05"));
}

TEST_F(MainFlowTest, AFullDiskAtTheNextPromptShowsThePreviousNameNotFound) {
  Spit("GOOD.TRK", "\x05");
  // The failure strikes when the record is written out, which happens on the way to the next
  // prompt. The error goes to the trap, and its screen still shows the name of the previous check.
  faulty_.ShortWrite(1, 3);
  keys_.PushText("good.trk\r quit\r");
  Run("");
  const std::string& out = sink_.bytes;
  const auto verdict = out.find("Current track file: good.trk");
  ASSERT_NE(verdict, std::string::npos);
  // Searched from the verdict on, so the page has to come after it.
  EXPECT_NE(out.find(std::string(kBanner) + "good.trk TRACK FILE NOT FOUND!\r\n\r\nPress any key to continue...",
                     verdict),
            std::string::npos)
      << out;
  EXPECT_EQ(Slurp("RESULTS.TXT"), "");
  EXPECT_EQ(out.find("Disk full"), std::string::npos);
}

TEST_F(MainFlowTest, EmptyLineListsTheDirectoryAndEndOfInputGoesToTheTrap) {
  Spit("A.TRK", "\x05");
  // The CR alone is an empty name, the space answers the screen it leads to, and "name" has no CR
  // when the input ends.
  keys_.PushText("\r name");
  Run("");
  const std::string& out = sink_.bytes;
  EXPECT_NE(out.find(std::string(kBanner) + " TRACK FILE NOT FOUND!\r\n"), std::string::npos);
  // The input ends inside a line: InputPastEndOfFile into the trap, whose
  // key wait ends the run. Nothing ends the row of the unfinished line.
  EXPECT_NE(out.find("? name" + std::string(kBanner) + " TRACK FILE NOT FOUND!"), std::string::npos) << out;
  // 28 characters and CR LF: the run stops at this line, with no farewell.
  EXPECT_EQ(out.substr(out.size() - 30), "Press any key to continue...\r\n");
}

TEST_F(MainFlowTest, ABreakAtAKeyWaitEndsWithoutTheFarewell) {
  keys_.stream_ends = false;
  keys_.on_wait = [&] { signals_.Raise(Request::Break); };
  // Does the flow's side of a Break: the request raised during the wait is taken at the next step
  // and thrown as the end of the program.
  on_step_ = [&] {
    if (signals_.Take(Request::Break)) throw ProgramEnd{ProgramEnd::Kind::Break};
  };
  Run("?", OutputRoute::Stream, InputRoute::Keyboard);
  const std::string end = "\r\n\r\nPress any key to exit...\r\n*Break*";
  EXPECT_EQ(sink_.bytes.substr(sink_.bytes.size() - end.size()), end);
  EXPECT_EQ(errors_.number, kBreakNumber);
}

}  // namespace
}  // namespace lapscope
