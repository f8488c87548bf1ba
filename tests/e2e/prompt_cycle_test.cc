// The interactive prompt cycle seen from outside: the quit words and the
// names that only look like them, names kept as typed, checks that fail and
// succeed one after another, when a record reaches the disk, "Redo from
// start", and a whole session fed through redirected streams.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "prompt_screen_waits.h"

namespace lapscope_e2e {
namespace {

using PromptCycleTest = LapscopeE2eTest;

std::vector<std::string> PromptScreenLines(const std::string& notice) {
  return {std::string(kBanner), notice, "", std::string(kPromptLine), ""};
}

// Types a line and Enter at the prompt of a fresh cycle.
void EnterLine(TmuxSession& tmux, const std::string& line) {
  tmux.SendLiteral(line);
  tmux.SendKeys({"Enter"});
}

// After a key at a verdict or not-found screen: the prompt screen of the
// next cycle, cleared and whole.
::testing::AssertionResult NextPromptScreen(TmuxSession& tmux, const std::string& notice) {
  tmux.SendKeys({"Space"});
  if (!tmux.WaitFor([&](const PaneSnapshot& s) {
        if (!ShowsEditLine(s, kFirstPromptRow, "", 0)) return false;
        std::vector<std::string> rows = FreshPromptScreen(notice);
        for (size_t i = 0; i < rows.size(); ++i) {
          if (s.Row(static_cast<int>(i) + 1) != rows[i]) return false;
        }
        return true;
      })) {
    return ::testing::AssertionFailure() << "no fresh prompt screen\n" << tmux.last_snapshot().Dump();
  }
  return ::testing::AssertionSuccess();
}

// --- Quit words --------------------------------------------------------------

struct QuitCase {
  const char* name;
  const char* typed;
  bool quits;
};

void PrintTo(const QuitCase& quit_case, std::ostream* out) { *out << "[" << quit_case.typed << "]"; }

// The value after the field rules is compared exactly: spaces around it and
// double quotes are not part of it, every other difference makes a name.
const QuitCase kQuitCases[] = {
    {"quit", "quit", true},          {"Quit", "Quit", true},
    {"QUIT", "QUIT", true},          {"SpacesAround", "  QUIT  ", true},
    {"Quoted", "\"Quit\"", true},    {"qUIT", "qUIT", false},
    {"QUit", "QUit", false},         {"QUITS", "QUITS", false},
    {"SpaceInside", "qu it", false}, {"QuotedWithSpace", "\"quit \"", false},
};

class QuitWordTest : public LapscopeE2eTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWordTest, QuitWordEndsBelowPromptScreenOtherFormsAreNames) {
  const QuitCase& quit_case = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  EnterLine(*tmux, quit_case.typed);

  if (quit_case.quits) {
    ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return s.Row(9) == "rc=0" && s.Row(10) == "$"; }))
        << tmux->last_snapshot().Dump();
    std::vector<std::string> rows = PromptScreenLines(notice);
    rows.push_back(TrimmedRight("? " + std::string(quit_case.typed)));
    rows.insert(rows.end(), {"", std::string(kFarewell), "rc=0"});
    rows.resize(25);
    rows[9] = "$";
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(tmux->last_snapshot().Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n"
                                                                             << tmux->last_snapshot().Dump();
    }
    EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
  } else {
    std::string value = quit_case.typed;
    if (value.front() == '"') value = value.substr(1, value.size() - 2);
    EXPECT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, value, kPressContinue)))
        << tmux->last_snapshot().Dump();
    ASSERT_TRUE(NextPromptScreen(*tmux, notice));
    EnterLine(*tmux, "quit");
    EXPECT_TRUE(tmux->WaitForRow(9, "rc=0")) << tmux->last_snapshot().Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Words, QuitWordTest, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// --- Checks one after another -------------------------------------------------

// Names typed in any case are found by their DOS names, and are shown and
// logged exactly as typed.
TEST_F(PromptCycleTest, NamesAreShownAndLoggedAsTyped) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  struct Check {
    const char* typed;
    std::string_view sentence;
    const char* version;
  };
  const Check kChecks[] = {{"v105.trk", kSentence105, "1.05"},
                           {"V103.trk", kSentence103, "1.03"},
                           {"v102.TRK", kSentence102, "1.02"},
                           {"badtrack.trk", kSentenceNotValid, nullptr}};
  std::string log;
  for (const Check& check : kChecks) {
    SCOPED_TRACE(check.typed);
    EnterLine(*tmux, check.typed);
    ASSERT_TRUE(WaitForScreen(*tmux, VerdictScreenLines(notice, check.typed, check.sentence, kPressContinue)))
        << tmux->last_snapshot().Dump();
    EXPECT_FALSE(tmux->last_snapshot().cursor.visible) << tmux->last_snapshot().Dump();
    ASSERT_TRUE(NextPromptScreen(*tmux, notice));
    log += "Track: " + std::string(check.typed) + "\r\n" +
           (check.version != nullptr ? "Version: " + std::string(check.version) : std::string(kLogNotValid)) +
           "\r\n\r\n";
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), log);
  }
  EnterLine(*tmux, "quit");
  EXPECT_TRUE(tmux->WaitForRow(9, "rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), log);
}

// Each failed check clears the error state at the next cycle: the second
// failure reaches the trap like the first, with no fatal report.
TEST_F(PromptCycleTest, MissingFileTwiceGivesNotFoundTwice) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  for (const char* name : {"nope.trk", "NOPE.TRK"}) {
    SCOPED_TRACE(name);
    EnterLine(*tmux, name);
    ASSERT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, name, kPressContinue)))
        << tmux->last_snapshot().Dump();
    ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  }
  EnterLine(*tmux, "Quit");
  ASSERT_TRUE(tmux->WaitForRow(9, "rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(8), kFarewell) << tmux->last_snapshot().Dump();
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

TEST_F(PromptCycleTest, MissingValidMissing) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  EnterLine(*tmux, "V104.TRK");
  ASSERT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, "V104.TRK", kPressContinue)))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  EnterLine(*tmux, "V103.TRK");
  ASSERT_TRUE(WaitForScreen(*tmux, VerdictScreenLines(notice, "V103.TRK", kSentence103, kPressContinue)))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  EnterLine(*tmux, "V106.TRK");
  ASSERT_TRUE(WaitForScreen(*tmux, NotFoundScreenLines(notice, "V106.TRK", kPressContinue)))
      << tmux->last_snapshot().Dump();
  ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  EnterLine(*tmux, "QUIT");
  ASSERT_TRUE(tmux->WaitForRow(9, "rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: V103.TRK\r\nVersion: 1.03\r\n\r\n");
}

// A record waits in the log's buffer while its verdict screen waits, and is
// written out whole by the next cycle's run reset, before its prompt shows.
TEST_F(PromptCycleTest, RecordReachesDiskWhenNextPromptScreenShows) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  const std::string first = "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n";
  const std::string second = "Track: badtrack.trk\r\n" + std::string(kLogNotValid) + "\r\n\r\n";

  EnterLine(*tmux, "V105.TRK");
  ASSERT_TRUE(WaitForScreen(*tmux, VerdictScreenLines(notice, "V105.TRK", kSentence105, kPressContinue)))
      << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "") << "written before the next cycle";
  ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), first);

  EnterLine(*tmux, "badtrack.trk");
  ASSERT_TRUE(WaitForScreen(*tmux, VerdictScreenLines(notice, "badtrack.trk", kSentenceNotValid, kPressContinue)))
      << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), first) << "written before the next cycle";
  ASSERT_TRUE(NextPromptScreen(*tmux, notice));
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), first + second);

  EnterLine(*tmux, "quit");
  ASSERT_TRUE(tmux->WaitForRow(9, "rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), first + second);
}

// --- Redo from start -------------------------------------------------------------

struct RedoCase {
  const char* name;
  const char* typed;
};

void PrintTo(const RedoCase& redo_case, std::ostream* out) { *out << "[" << redo_case.typed << "]"; }

const RedoCase kRedoCases[] = {
    {"TwoValues", "a,b"},
    {"TrailingComma", "a,"},
    {"LoneComma", ","},
    {"QuotedThenText", "\"V105.TRK\" x"},
    {"QuotedThenComma", "\"a\",b"},
    {"TextRightAfterQuote", "\"a\"b"},
};

class RedoFromStartTest : public LapscopeE2eTest, public ::testing::WithParamInterface<RedoCase> {};

// The typed line stays, an empty row and "Redo from start" follow, and a new
// reading starts on the next row; the line it accepts is taken.
TEST_P(RedoFromStartTest, RejectedLineAsksAgainOnNextRow) {
  const RedoCase& redo_case = GetParam();
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  std::string notice;
  ASSERT_TRUE(StartAtPrompt(*tmux, &notice));
  EnterLine(*tmux, redo_case.typed);
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) {
    return s.Row(8) == "Redo from start" && ShowsEditLine(s, 9, "", 0);
  })) << tmux->last_snapshot().Dump();
  std::vector<std::string> rows = PromptScreenLines(notice);
  rows.insert(rows.end(), {"? " + std::string(redo_case.typed), "", "Redo from start", "?"});
  rows.resize(25);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(tmux->last_snapshot().Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n"
                                                                           << tmux->last_snapshot().Dump();
  }

  EnterLine(*tmux, "quit");
  ASSERT_TRUE(tmux->WaitForRow(12, "rc=0")) << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(9), "? quit") << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(10), "") << tmux->last_snapshot().Dump();
  EXPECT_EQ(tmux->last_snapshot().Row(11), kFarewell) << tmux->last_snapshot().Dump();
}

INSTANTIATE_TEST_SUITE_P(Lines, RedoFromStartTest, ::testing::ValuesIn(kRedoCases),
                         [](const ::testing::TestParamInfo<RedoCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// --- A session through redirected streams ------------------------------------------

// The bytes a redirected standard output must hold, with two kinds of line
// that the program takes from the host: the current directory (when the
// test cannot tell it) and the free space, which changes as tests run.
class StreamExpectation {
 public:
  explicit StreamExpectation(std::optional<std::string> directory_line)
      : directory_line_(std::move(directory_line)) {}

  void Text(const std::string& bytes) { pieces_.push_back({Kind::kText, bytes}); }
  void DirectoryLine() {
    if (directory_line_) {
      Text(*directory_line_ + "\r\n");
    } else {
      pieces_.push_back({Kind::kDirectoryLine, ""});
    }
  }
  void FreeSpaceLine() { pieces_.push_back({Kind::kFreeSpaceLine, ""}); }

  // "" when the bytes are as expected; else where and how they differ.
  std::string Mismatch(const std::string& actual) const {
    size_t at = 0;
    for (const Piece& piece : pieces_) {
      size_t end = actual.find("\r\n", at);
      std::string line = end == std::string::npos ? "" : actual.substr(at, end - at);
      switch (piece.kind) {
        case Kind::kText:
          if (actual.compare(at, piece.text.size(), piece.text) != 0) {
            return Where(actual, at, "expected " + Escaped(piece.text));
          }
          at += piece.text.size();
          continue;
        case Kind::kDirectoryLine:
          if (end == std::string::npos || line.rfind("C:\\", 0) != 0) {
            return Where(actual, at, "expected the current directory's line");
          }
          break;
        case Kind::kFreeSpaceLine: {
          const std::string suffix = " Bytes free";
          bool ok = end != std::string::npos && line.size() > 1 + suffix.size() && line[0] == ' ' &&
                    line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
          for (size_t i = 1; ok && i < line.size() - suffix.size(); ++i) {
            ok = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
          }
          if (!ok) return Where(actual, at, "expected \" <digits> Bytes free\"");
          break;
        }
      }
      at = end + 2;
    }
    if (at != actual.size()) return Where(actual, at, "expected the end of the output");
    return "";
  }

 private:
  enum class Kind { kText, kDirectoryLine, kFreeSpaceLine };
  struct Piece {
    Kind kind;
    std::string text;
  };

  static std::string Escaped(const std::string& bytes) {
    std::string text;
    for (char byte : bytes) {
      unsigned char c = static_cast<unsigned char>(byte);
      if (c == '\r') {
        text += "\\r";
      } else if (c == '\n') {
        text += "\\n";
      } else if (c < 32 || c > 126) {
        static const char kHex[] = "0123456789abcdef";
        text += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      } else {
        text += static_cast<char>(c);
      }
    }
    return "\"" + text + "\"";
  }

  static std::string Where(const std::string& actual, size_t at, const std::string& what) {
    size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": " + what +
           "\n  before: " + Escaped(actual.substr(from, at - from)) +
           "\n  found:  " + Escaped(actual.substr(at, 120));
  }

  std::optional<std::string> directory_line_;
  std::vector<Piece> pieces_;
};

// The current directory's listing line for the work directory, when every
// component of its path is a plain short name (so that it is its own DOS
// name); nullopt when the test cannot tell.
std::optional<std::string> DirectoryLineOf(const std::filesystem::path& directory) {
  std::string dos;
  for (const auto& component : directory.relative_path()) {
    std::string name = component.string();
    if (name.empty() || name.size() > 8) return std::nullopt;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    dos += "\\" + name;
  }
  if (dos.size() > 60) return std::nullopt;
  return "C:" + (dos.empty() ? std::string("\\") : dos);
}

// Names with editing bytes, a rejected line, a failed check and quit, with
// one key byte for each screen's key wait: standard output holds the prompt
// and the finished line of each reading (no redraws), the listings and the
// screens, line by line with CR LF.
TEST_F(PromptCycleTest, RedirectedSessionIsTranscriptOfTypedLines) {
  const std::string input =
      "xy\x1bv105.trk\r"  // Esc erases "xy"
      " "
      "a,b\r"
      "nope.trk\r"
      " "
      "V102.TRQ\bK\r"  // Backspace takes the Q back
      " "
      "Quit\r";
  RunResult run = RunLapscope({}, input);
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_EQ(run.stderr_bytes, "");
  std::string notice = NoticeOf(run.stdout_bytes);
  ASSERT_FALSE(notice.empty()) << run.stdout_bytes;

  const std::string prompt = StreamBytes(PromptScreenLines(notice)) + "? ";
  StreamExpectation expected(DirectoryLineOf(work_dir()));
  expected.Text(prompt + "v105.trk\r\n");
  expected.DirectoryLine();
  expected.Text("V105    .TRK      \r\n");
  expected.FreeSpaceLine();
  expected.Text(StreamBytes(VerdictScreenLines(notice, "v105.trk", kSentence105, kPressContinue)));
  expected.Text(prompt + "a,b\r\n\r\nRedo from start\r\n? nope.trk\r\n");
  expected.DirectoryLine();
  expected.Text(StreamBytes(NotFoundScreenLines(notice, "nope.trk", kPressContinue)));
  expected.Text(prompt + "V102.TRK\r\n");
  expected.DirectoryLine();
  expected.Text("V102    .TRK      \r\n");
  expected.FreeSpaceLine();
  expected.Text(StreamBytes(VerdictScreenLines(notice, "V102.TRK", kSentence102, kPressContinue)));
  expected.Text(prompt + "Quit\r\n" + StreamBytes(FarewellLines()));
  EXPECT_EQ(expected.Mismatch(run.stdout_bytes), "") << run.stdout_bytes;

  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"),
            "Track: v105.trk\r\nVersion: 1.05\r\n\r\nTrack: V102.TRK\r\nVersion: 1.02\r\n\r\n");
}

// The input ends in the middle of a line: the text typed so far stays in
// the transcript with no line end (a clear writes nothing to a stream, so
// the next screen follows right after it), InputPastEndOfFile goes to the
// trap, whose not-found screen names the empty name, and its key wait finds
// the end of the input: the run ends at once, without the farewell.
TEST_F(PromptCycleTest, RedirectedInputEndingInsideLineEndsAtNotFoundScreen) {
  RunResult run = RunLapscope({}, "V105");
  EXPECT_EQ(run.Describe(), "exit 0");
  std::string notice = NoticeOf(run.stdout_bytes);
  ASSERT_FALSE(notice.empty()) << run.stdout_bytes;
  StreamExpectation expected(DirectoryLineOf(work_dir()));
  expected.Text(StreamBytes(PromptScreenLines(notice)) + "? V105" +
                StreamBytes(NotFoundScreenLines(notice, "", kPressContinue)));
  EXPECT_EQ(expected.Mismatch(run.stdout_bytes), "") << run.stdout_bytes;
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
}

}  // namespace
}  // namespace lapscope_e2e
