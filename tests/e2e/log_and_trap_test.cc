// The one-shot check seen from outside: the verdict of each first byte with
// its screen bytes and its record, when the record reaches the disk, how an
// existing RESULTS.TXT is continued, every road to the not-found screen
// (each of which leaves the log as it was), a full disk at the close, and
// the log kept whole by many processes at once and by a cut-short write.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

using LogAndTrapTest = LapscopeE2eTest;

const std::string kFreeMask = " N Bytes free\r\n";
const std::regex kDiskFullReport(
    "\r\nDisk full in line 90 of module LAPSCOPE at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
// A log that some earlier run left, ending in the old end-of-text mark.
const std::string kOldLog = "Track: OLD.TRK\r\nVersion: 1.02\r\n\r\n\x1a";

std::string Record(const std::string& track_name, std::string_view log_line) {
  return "Track: " + track_name + "\r\n" + std::string(log_line) + "\r\n\r\n";
}

// The free-byte count changes while tests run side by side: the first
// free-space line of a stream is masked.
std::string MaskFreeBytes(const std::string& stream) {
  static const std::regex kFree("\r\n [0-9]+ Bytes free\r\n");
  std::smatch match;
  if (!std::regex_search(stream, match, kFree)) return stream;
  return match.prefix().str() + "\r\n" + kFreeMask + match.suffix().str();
}

// The line on the log that the run leaves below its report, from row first
// of the 80-column pane on, joined again from the rows it wraps over (its
// length hangs on the temporary folder's path), then the row below it.
struct LineBelow {
  std::string line;
  std::string next;
};
LineBelow LineFrom(const PaneSnapshot& pane, int first, std::size_t length) {
  const int rows = static_cast<int>((length + 79) / 80);
  LineBelow below;
  for (int row = first; row < first + rows; ++row) below.line += pane.Row(row);
  below.next = pane.Row(first + rows);
  return below;
}

// An 18-character listing cell of a DOS name.
std::string Cell(const std::string& dos_name, bool directory = false) {
  size_t dot = dos_name.find('.');
  std::string name = dos_name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : dos_name.substr(dot);
  name.resize(8, ' ');
  extension.resize(4, ' ');
  return name + extension + (directory ? "<DIR> " : "      ");
}

// The cells at 80 columns, four to a line, then the free-space line.
std::string ListingCells(const std::vector<std::string>& cells) {
  std::string block;
  for (size_t i = 0; i < cells.size(); ++i) {
    block += cells[i];
    if (i % 4 == 3) block += "\r\n";
  }
  return block + "\r\n" + kFreeMask;
}

// A directory yields its entries in an order of its own: the cells between
// the first line and the (masked) free-space line are put in sorted order.
std::string SortCells(const std::string& stream) {
  size_t first_end = stream.find("\r\n");
  size_t free_at = stream.find("\r\n" + kFreeMask);
  if (first_end == std::string::npos || free_at == std::string::npos || free_at < first_end) return stream;
  std::string block = stream.substr(first_end + 2, free_at - first_end - 2);
  block.erase(std::remove(block.begin(), block.end(), '\r'), block.end());
  block.erase(std::remove(block.begin(), block.end(), '\n'), block.end());
  std::vector<std::string> cells;
  for (size_t at = 0; at + 18 <= block.size(); at += 18) cells.push_back(block.substr(at, 18));
  if (cells.size() * 18 != block.size()) return stream;
  std::sort(cells.begin(), cells.end());
  return stream.substr(0, first_end + 2) + ListingCells(cells) + stream.substr(free_at + 2 + kFreeMask.size());
}

bool IsPlainShortName(const std::string& component) {
  size_t dot = component.find('.');
  std::string name = component.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (name.empty() || name.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : name + extension) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

// The first listing line: the DOS form of the work directory. Every
// component the fixture makes is a plain short name; a $TMPDIR whose
// components are not would need aliases, and then the line the program
// printed is taken, once it is seen to end in the work directory. A run
// that lists nothing (a bad name) prints no such line and uses none.
std::string DirLine(const std::filesystem::path& dir, const std::string& stream) {
  std::string line = "C:";
  bool plain = true;
  for (const auto& part : std::filesystem::weakly_canonical(dir).relative_path()) {
    std::string component = part.string();
    if (!IsPlainShortName(component)) plain = false;
    for (char& c : component) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    line += "\\" + component;
  }
  if (plain) return line;
  std::string printed = stream.substr(0, stream.find("\r\n"));
  if (printed.rfind("C:\\", 0) != 0) return line;
  EXPECT_TRUE(printed.rfind("C:\\", 0) == 0 && printed.size() >= 5 && printed.substr(printed.size() - 5) == "\\WORK")
      << printed;
  return printed;
}

// Names and contents of everything in the work directory.
std::map<std::string, std::string> DirectoryState(const std::filesystem::path& dir) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      std::string inside = "<dir>";
      for (const auto& sub : std::filesystem::directory_iterator(entry.path()))
        inside += " " + sub.path().filename().string();
      state[name] = inside;
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      state[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return state;
}

std::string Dump(const std::map<std::string, std::string>& state) {
  std::string text;
  for (const auto& [name, bytes] : state) text += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

// lapscope through the shell, so that a test can set a limit for it alone;
// its standard output goes through a pipe, which no file-size limit
// touches, to the harness's file.
RunResult RunLimited(const std::filesystem::path& dir, const std::string& limit_blocks,
                     const std::string& argument, const std::string& stdin_bytes) {
  RunOptions options;
  options.working_dir = dir;
  options.stdin_bytes = stdin_bytes;
  std::string script = "(ulimit -f " + limit_blocks + " && exec " + ShellQuote(LapscopeBinary().string()) +
                       " " + ShellQuote(argument) + ") | cat";
  return RunRedirected({"/bin/sh", "-c", script}, options);
}

// --- Verdicts -------------------------------------------------------------

struct VerdictCase {
  const char* label;
  std::string contents;
  std::string_view sentence;
  std::string_view log_line;
};

TEST_F(LogAndTrapTest, EachFirstByteGivesItsScreenAndRecord) {
  const VerdictCase kCases[] = {
      {"0x02", std::string("\x02", 1), kSentence102, "Version: 1.02"},
      {"0x03", std::string("\x03", 1), kSentence103, "Version: 1.03"},
      {"0x05", std::string("\x05", 1), kSentence105, "Version: 1.05"},
      {"0x05 then more", std::string("\x05\x02\x00T", 4), kSentence105, "Version: 1.05"},
      {"0x02 then more", std::string("\x02\x05", 2), kSentence102, "Version: 1.02"},
      {"0x04", std::string("\x04", 1), kSentenceNotValid, kLogNotValid},
      {"0x00", std::string("\x00", 1), kSentenceNotValid, kLogNotValid},
      {"T", "T", kSentenceNotValid, kLogNotValid},
      {"0x1A", "\x1a", kSentenceNotValid, kLogNotValid},
      {"0xFF", "\xff", kSentenceNotValid, kLogNotValid},
      {"empty file", "", kSentenceNotValid, kLogNotValid},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("first byte ") + c.label);
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    WriteWorkFile("CASE.TRK", c.contents);
    RunResult run = RunLapscope({"case.trk"}, "x");
    std::string notice = NoticeOf(run.stdout_bytes);
    EXPECT_FALSE(notice.empty()) << run.stdout_bytes;
    std::string expected =
        DirLine(work_dir(), run.stdout_bytes) + "\r\n" + ListingCells({Cell("CASE.TRK")}) +
        StreamBytes(Concat(VerdictScreenLines(notice, "CASE.TRK", c.sentence), FarewellLines()));
    EXPECT_EQ(MaskFreeBytes(run.stdout_bytes), expected);
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("CASE.TRK", c.log_line));
    EXPECT_EQ(ReadWorkFile("CASE.TRK"), c.contents) << "the track was changed";
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, "");
  }
}

TEST_F(LogAndTrapTest, LowerCaseArgumentIsShownAndLoggedUpperCaseIn37Bytes) {
  WriteWorkFile("MYTRACK.TRK", "\x05");
  RunResult first = RunLapscope({"mytrack.trk"}, "x");
  EXPECT_NE(first.stdout_bytes.find("\r\nCurrent track file: MYTRACK.TRK\r\n"), std::string::npos)
      << first.stdout_bytes;
  std::string record = ReadWorkFile("RESULTS.TXT");
  EXPECT_EQ(record, "Track: MYTRACK.TRK\r\nVersion: 1.05\r\n\r\n");
  EXPECT_EQ(record.size(), 37u);

  RunResult second = RunLapscope({"mytrack.trk"}, "x");
  EXPECT_EQ(MaskFreeBytes(second.stdout_bytes), MaskFreeBytes(first.stdout_bytes));
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), record + record);
}

// --- The log --------------------------------------------------------------

TEST_F(LogAndTrapTest, FirstCheckCreatesLogWithOneRecord) {
  ASSERT_FALSE(WorkFileExists("RESULTS.TXT"));
  RunLapscope({"v103.trk"}, "x");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("V103.TRK", "Version: 1.03"));
}

TEST_F(LogAndTrapTest, LogEndingInEndOfTextMarkIsContinuedOverIt) {
  WriteWorkFile("RESULTS.TXT", kOldLog);
  RunLapscope({"v105.trk"}, "x");
  std::string log = ReadWorkFile("RESULTS.TXT");
  EXPECT_EQ(log, kOldLog.substr(0, kOldLog.size() - 1) + Record("V105.TRK", "Version: 1.05"));
  EXPECT_EQ(log.find('\x1a'), std::string::npos);
}

TEST_F(LogAndTrapTest, NotFoundCheckLeavesLogByteIdentical) {
  WriteWorkFile("RESULTS.TXT", kOldLog);
  RunLapscope({"nosuch.trk"}, "x");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), kOldLog);
}

// In the terminal the program waits at its verdict screen long enough to
// look: the record is still in the channel's buffer there.
TEST_F(LogAndTrapTest, RecordReachesDiskOnlyAfterFarewell) {
  for (bool existing_log : {false, true}) {
    SCOPED_TRACE(existing_log ? "existing log" : "no log at start");
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    if (existing_log) WriteWorkFile("RESULTS.TXT", kOldLog);
    auto tmux = StartSession(80, 25);
    ASSERT_TRUE(tmux);
    tmux->Run("lapscope v102.trk; echo \"rc=$?\"");
    ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
    EXPECT_TRUE(tmux->last_snapshot().Contains(kAppended)) << tmux->last_snapshot().Dump();
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), existing_log ? kOldLog : "")
        << "the record is on disk while the verdict screen waits";

    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(tmux->WaitForText("rc=0")) << tmux->last_snapshot().Dump();
    EXPECT_EQ(tmux->last_snapshot().Row(12), kFarewell) << tmux->last_snapshot().Dump();
    std::string base = existing_log ? kOldLog.substr(0, kOldLog.size() - 1) : "";
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), base + Record("V102.TRK", "Version: 1.02"));
  }
}

// --- Roads to the not-found screen ----------------------------------------

// Holds a lock on a file for as long as it lives, as another program would.
class HeldLock {
 public:
  enum Kind { kFlockExclusive, kFlockShared, kPosixWrite, kPosixRead, kOfdWrite, kOfdRead, kLockf };

  HeldLock(const std::filesystem::path& file, Kind kind) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) return;
    int result = -1;
    switch (kind) {
      case kFlockExclusive: result = ::flock(fd_, LOCK_EX | LOCK_NB); break;
      case kFlockShared: result = ::flock(fd_, LOCK_SH | LOCK_NB); break;
      case kPosixWrite: result = Fcntl(F_SETLK, F_WRLCK); break;
      case kPosixRead: result = Fcntl(F_SETLK, F_RDLCK); break;
      case kOfdWrite: result = Fcntl(F_OFD_SETLK, F_WRLCK); break;
      case kOfdRead: result = Fcntl(F_OFD_SETLK, F_RDLCK); break;
      case kLockf: result = ::lockf(fd_, F_TLOCK, 0); break;
    }
    held_ = result == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool held() const { return held_; }

 private:
  int Fcntl(int command, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd_, command, &lock);
  }

  int fd_ = -1;
  bool held_ = false;
};

struct NotFoundCase {
  const char* label;
  const char* argument;
  const char* shown;
  // Files and folders made in the work directory before the run.
  std::function<void(const std::filesystem::path&)> prepare;
  // What the stream holds before the last screen, given the first
  // listing line and the notice; "" when nothing is printed before it.
  std::function<std::string(const std::string&, const std::string&)> before_screen;
  bool keep_log = true;  // a RESULTS.TXT of kOldLog is there and must stay
  // Why the log could not be written, as the line on standard error says;
  // nullptr where the track failed, and nothing goes there.
  const char* log_reason = nullptr;
};

std::string DirLineOnly(const std::string& dir_line, const std::string&) { return dir_line + "\r\n"; }
std::string Nothing(const std::string&, const std::string&) { return ""; }
void NoPreparation(const std::filesystem::path&) {}

// Up to the verdict sentence and the empty line below it, as a verdict
// screen that is cut off when the log cannot be opened.
std::string VerdictUpToSentence(const std::string& notice, const std::string& track_name,
                                std::string_view sentence) {
  std::vector<std::string> lines = VerdictScreenLines(notice, track_name, sentence);
  lines.resize(7);
  return StreamBytes(lines);
}

TEST_F(LogAndTrapTest, EveryFailedCheckGetsNotFoundScreenAndLeavesLogAsItWas) {
  const NotFoundCase kCases[] = {
      {"a name that matches nothing", "nosuch.trk", "NOSUCH.TRK", NoPreparation, DirLineOnly},
      {"a wildcard", "*.trk", "*.TRK", NoPreparation,
       [](const std::string& dir_line, const std::string&) {
         return dir_line + "\r\n" +
                ListingCells({Cell("BADTRACK.TRK"), Cell("V102.TRK"), Cell("V103.TRK"), Cell("V105.TRK")});
       }},
      {"a name too long for a short name", "mylongtrack.trk", "MYLONGTRACK.TRK", NoPreparation, Nothing},
      {"a name with a bad character", "a+b.trk", "A+B.TRK", NoPreparation, Nothing},
      {"another drive", "A:X.TRK", "A:X.TRK", NoPreparation, Nothing},
      {"a folder that does not exist", "nodir\\v105.trk", "NODIR\\V105.TRK", NoPreparation, DirLineOnly},
      {"a directory named as the track", "dirtrack.trk", "DIRTRACK.TRK",
       [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "DIRTRACK.TRK"); },
       [](const std::string& dir_line, const std::string&) {
         return dir_line + "\r\n" + ListingCells({Cell("DIRTRACK.TRK", true)});
       }},
      {"RESULTS.TXT itself as the track", "results.txt", "RESULTS.TXT", NoPreparation,
       [](const std::string& dir_line, const std::string& notice) {
         return dir_line + "\r\n" + ListingCells({Cell("RESULTS.TXT")}) +
                VerdictUpToSentence(notice, "RESULTS.TXT", kSentenceNotValid);
       },
       true, "it is the track file itself"},
      // The log under another name is the same file: it is never read as
      // a track while the record goes into it.
      {"a hard link to RESULTS.TXT", "hard.txt", "HARD.TXT",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_hard_link(dir / "RESULTS.TXT", dir / "HARD.TXT");
       },
       [](const std::string& dir_line, const std::string& notice) {
         return dir_line + "\r\n" + ListingCells({Cell("HARD.TXT")}) +
                VerdictUpToSentence(notice, "HARD.TXT", kSentenceNotValid);
       },
       true, "it is the track file itself"},
      {"a symbolic link to RESULTS.TXT", "soft.txt", "SOFT.TXT",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_symlink("RESULTS.TXT", dir / "SOFT.TXT");
       },
       [](const std::string& dir_line, const std::string& notice) {
         return dir_line + "\r\n" + ListingCells({Cell("SOFT.TXT")}) +
                VerdictUpToSentence(notice, "SOFT.TXT", kSentenceNotValid);
       },
       true, "it is the track file itself"},
      {"RESULTS.TXT through a linked folder", "lnk\\results.txt", "LNK\\RESULTS.TXT",
       [](const std::filesystem::path& dir) { std::filesystem::create_directory_symlink(".", dir / "LNK"); },
       [](const std::string& dir_line, const std::string& notice) {
         return dir_line + "\r\n" + ListingCells({Cell("RESULTS.TXT")}) +
                VerdictUpToSentence(notice, "LNK\\RESULTS.TXT", kSentenceNotValid);
       },
       true, "it is the track file itself"},
      {"a RESULTS.TXT that is a directory", "v105.trk", "V105.TRK",
       [](const std::filesystem::path& dir) { std::filesystem::create_directory(dir / "RESULTS.TXT"); },
       [](const std::string& dir_line, const std::string& notice) {
         return dir_line + "\r\n" + ListingCells({Cell("V105.TRK")}) +
                VerdictUpToSentence(notice, "V105.TRK", kSentence105);
       },
       false, "Is a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.label) + ": lapscope " + c.argument);
    std::filesystem::remove_all(work_dir() / "RESULTS.TXT");
    if (c.keep_log) WriteWorkFile("RESULTS.TXT", kOldLog);
    c.prepare(work_dir());
    auto before = DirectoryState(work_dir());

    RunResult run = RunLapscope({c.argument}, "x");
    std::string notice = NoticeOf(run.stdout_bytes);
    EXPECT_FALSE(notice.empty()) << run.stdout_bytes;
    std::string expected = c.before_screen(DirLine(work_dir(), run.stdout_bytes), notice) +
                           StreamBytes(Concat(NotFoundScreenLines(notice, c.shown), FarewellLines()));
    EXPECT_EQ(SortCells(MaskFreeBytes(run.stdout_bytes)), expected);
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, c.log_reason == nullptr
                                    ? ""
                                    : "lapscope: the results log " + (work_dir() / "RESULTS.TXT").string() +
                                          " could not be written: " + c.log_reason + "\n");
    auto after = DirectoryState(work_dir());
    EXPECT_TRUE(after == before) << "before:\n" << Dump(before) << "after:\n" << Dump(after);

    for (const char* made : {"DIRTRACK.TRK", "HARD.TXT", "SOFT.TXT", "LNK"})
      std::filesystem::remove(work_dir() / made);
  }
}

// A lock that another program holds: a write lock refuses reading the
// track, any lock on RESULTS.TXT refuses appending to it. A read lock on
// the track lets the check through.
TEST_F(LogAndTrapTest, LockedFilesGetNotFoundScreen) {
  struct LockCase {
    const char* label;
    const char* locked_file;
    HeldLock::Kind kind;
    bool verdict_sentence_first;  // the track was read; the log was refused
  };
  const LockCase kCases[] = {
      {"flock exclusive on the track", "LOCKED.TRK", HeldLock::kFlockExclusive, false},
      {"fcntl write lock on the track", "LOCKED.TRK", HeldLock::kPosixWrite, false},
      {"OFD write lock on the track", "LOCKED.TRK", HeldLock::kOfdWrite, false},
      {"flock shared on the log", "RESULTS.TXT", HeldLock::kFlockShared, true},
      {"fcntl read lock on the log", "RESULTS.TXT", HeldLock::kPosixRead, true},
      {"OFD write lock on the log", "RESULTS.TXT", HeldLock::kOfdWrite, true},
  };
  WriteWorkFile("LOCKED.TRK", "\x03");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteWorkFile("RESULTS.TXT", kOldLog);
    auto before = DirectoryState(work_dir());
    HeldLock lock(work_dir() / c.locked_file, c.kind);
    ASSERT_TRUE(lock.held());

    RunResult run = RunLapscope({"locked.trk"}, "x");
    std::string notice = NoticeOf(run.stdout_bytes);
    EXPECT_FALSE(notice.empty()) << run.stdout_bytes;
    std::string expected =
        DirLine(work_dir(), run.stdout_bytes) + "\r\n" + ListingCells({Cell("LOCKED.TRK")}) +
        (c.verdict_sentence_first ? VerdictUpToSentence(notice, "LOCKED.TRK", kSentence103) : "") +
        StreamBytes(Concat(NotFoundScreenLines(notice, "LOCKED.TRK"), FarewellLines()));
    EXPECT_EQ(MaskFreeBytes(run.stdout_bytes), expected);
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stderr_bytes, c.verdict_sentence_first
                                    ? "lapscope: the results log " + (work_dir() / "RESULTS.TXT").string() +
                                          " could not be written: locked by another program\n"
                                    : "");
    auto after = DirectoryState(work_dir());
    EXPECT_TRUE(after == before) << "before:\n" << Dump(before) << "after:\n" << Dump(after);
  }
}

// Another program takes the log while the verdict screen waits for its key:
// the farewell lines are on the screen while the write-out at the end waits
// for that lock, and the record follows once it is let go.
TEST_F(LogAndTrapTest, FarewellIsShownWhileTheWriteOutWaitsForALock) {
  for (HeldLock::Kind kind : {HeldLock::kLockf, HeldLock::kFlockExclusive}) {
    SCOPED_TRACE(kind == HeldLock::kLockf ? "lockf" : "flock");
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    auto tmux = StartSession(80, 25);
    ASSERT_TRUE(tmux);
    tmux->Run("lapscope v105.trk; echo \"rc=$?\"");
    ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
    auto lock = std::make_optional<HeldLock>(work_dir() / "RESULTS.TXT", kind);
    ASSERT_TRUE(lock->held());

    tmux->SendKeys({"Enter"});
    ASSERT_TRUE(tmux->WaitForRow(12, kFarewell)) << tmux->last_snapshot().Dump();
    PaneSnapshot waiting = tmux->last_snapshot();
    EXPECT_FALSE(waiting.Contains("rc=")) << "the run ended before the lock was let go\n" << waiting.Dump();
    EXPECT_FALSE(waiting.Contains("Permission denied")) << waiting.Dump();
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "") << "written under another's lock";

    lock.reset();
    ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
    EXPECT_EQ(tmux->last_snapshot().Row(13), "rc=0") << tmux->last_snapshot().Dump();
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("V105.TRK", "Version: 1.05"));
  }
}

// A lock that another program takes after the open and keeps refuses the
// write-out at the end too, after its wait: the fatal report, the old log
// untouched. One kind, a read lock, end to end, the wait a real one; the
// file layer's tests (LockAfterTheOpenTest) hold every kind on the fake clock.
TEST_F(LogAndTrapTest, ALockTakenAfterTheOpenAndKeptRefusesTheWriteOut) {
  WriteWorkFile("RESULTS.TXT", kOldLog);
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope v105.trk; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
  HeldLock lock(work_dir() / "RESULTS.TXT", HeldLock::kFlockShared);
  ASSERT_TRUE(lock.held());

  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForRow(16, "Hit any key to return to system")) << tmux->last_snapshot().Dump();
  PaneSnapshot report = tmux->last_snapshot();
  EXPECT_EQ(report.Row(12), kFarewell) << report.Dump();
  EXPECT_TRUE(std::regex_match(
      report.Row(14),
      std::regex("Permission denied in line 90 of module LAPSCOPE at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << report.Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), kOldLog) << "written under another's lock";
  ASSERT_TRUE(PressAtKeyWait(*tmux, "x")) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  // Below the report, the line on the log, then the shell.
  const PaneSnapshot& after = tmux->last_snapshot();
  const std::string hint = "lapscope: the results log " + (work_dir() / "RESULTS.TXT").string() +
                           " could not be written: locked by another program";
  const LineBelow below = LineFrom(after, 17, hint.size());
  EXPECT_EQ(below.line, hint) << after.Dump();
  EXPECT_EQ(below.next, "rc=0") << after.Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), kOldLog);
}

TEST_F(LogAndTrapTest, ReadLockOnTrackStillGivesVerdict) {
  for (HeldLock::Kind kind : {HeldLock::kFlockShared, HeldLock::kPosixRead, HeldLock::kOfdRead}) {
    SCOPED_TRACE("lock kind " + std::to_string(static_cast<int>(kind)));
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    HeldLock lock(work_dir() / "V105.TRK", kind);
    ASSERT_TRUE(lock.held());
    RunLapscope({"v105.trk"}, "x");
    EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), Record("V105.TRK", "Version: 1.05"));
  }
}

TEST_F(LogAndTrapTest, MissingFileInTerminal) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope gone.trk; echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForRow(6, kPressExit)) << tmux->last_snapshot().Dump();
  PaneSnapshot waiting = tmux->last_snapshot();
  std::vector<std::string> screen = NotFoundScreenLines(waiting.Row(2), "GONE.TRK");
  for (size_t i = 0; i < screen.size(); ++i) {
    EXPECT_EQ(waiting.Row(static_cast<int>(i) + 1), screen[i]) << "row " << i + 1 << "\n" << waiting.Dump();
  }
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(waiting.Row(row), "") << waiting.Dump();

  tmux->SendKeys({"q"});
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  EXPECT_EQ(after.Row(7), "") << after.Dump();
  EXPECT_EQ(after.Row(8), kFarewell) << after.Dump();
  EXPECT_EQ(after.Row(9), "rc=0") << after.Dump();
  EXPECT_FALSE(after.Contains("Hit any key to return to system")) << after.Dump();
  EXPECT_FALSE(WorkFileExists("RESULTS.TXT"));
  EXPECT_FALSE(WorkFileExists("GONE.TRK"));
}

// --- A full disk at the close ---------------------------------------------

TEST_F(LogAndTrapTest, DiskFullAtCloseInTerminal) {
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("(ulimit -f 0; lapscope v105.trk); echo \"rc=$?\"");
  ASSERT_TRUE(tmux->WaitForRow(10, kPressExit)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"Enter"});
  ASSERT_TRUE(tmux->WaitForRow(16, "Hit any key to return to system")) << tmux->last_snapshot().Dump();
  PaneSnapshot report = tmux->last_snapshot();
  EXPECT_EQ(report.Row(11), "") << report.Dump();
  EXPECT_EQ(report.Row(12), kFarewell) << report.Dump();
  EXPECT_EQ(report.Row(13), "") << report.Dump();
  EXPECT_TRUE(std::regex_match(
      report.Row(14), std::regex("Disk full in line 90 of module LAPSCOPE at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << report.Dump();
  EXPECT_EQ(report.Row(15), "") << report.Dump();
  // Keys typed during the short pause before the wait are discarded: the
  // key goes in once the program waits for it.
  ASSERT_TRUE(PressAtKeyWait(*tmux, "x")) << "no wait for a key after the report\n"
                                          << tmux->last_snapshot().Dump();
  ASSERT_TRUE(WaitForStatus(*tmux)) << tmux->last_snapshot().Dump();
  PaneSnapshot after = tmux->last_snapshot();
  const std::string hint = "lapscope: the results log " + (work_dir() / "RESULTS.TXT").string() +
                           " could not be written: Disk full";
  const LineBelow below = LineFrom(after, 17, hint.size());
  EXPECT_EQ(below.line, hint) << after.Dump();
  EXPECT_EQ(below.next, "rc=0") << after.Dump();
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "") << "the unwritten record reached the disk";
}

TEST_F(LogAndTrapTest, DiskFullAtCloseRedirected) {
  RunResult run = RunLimited(work_dir(), "0", "v105.trk", "x");
  std::string notice = NoticeOf(run.stdout_bytes);
  ASSERT_FALSE(notice.empty()) << run.stdout_bytes;
  std::string screens =
      StreamBytes(Concat(VerdictScreenLines(notice, "V105.TRK", kSentence105), FarewellLines()));
  size_t at = run.stdout_bytes.find(screens);
  ASSERT_NE(at, std::string::npos) << run.stdout_bytes;
  std::string tail = run.stdout_bytes.substr(at + screens.size());
  EXPECT_TRUE(std::regex_match(tail, kDiskFullReport)) << "[" << tail << "]";
  EXPECT_EQ(run.Describe(), "exit 0");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "");
}

// --- The log kept whole ---------------------------------------------------

// A write-out that the disk cuts short leaves no piece of the record: the
// log is as it was before the run.
TEST_F(LogAndTrapTest, CutShortWriteOutLeavesLogAsItWas) {
  std::string old_log;
  while (old_log.size() < 1000) old_log += Record("OLD.TRK", "Version: 1.03");
  old_log.resize(1000);
  old_log.replace(998, 2, "\r\n");
  WriteWorkFile("RESULTS.TXT", old_log);

  // Two blocks of 512 bytes: room for 24 of the record's 37 bytes.
  RunResult run = RunLimited(work_dir(), "2", "v105.trk", "x");
  std::string screens = StreamBytes(
      Concat(VerdictScreenLines(NoticeOf(run.stdout_bytes), "V105.TRK", kSentence105), FarewellLines()));
  size_t at = run.stdout_bytes.find(screens);
  ASSERT_NE(at, std::string::npos) << run.stdout_bytes;
  std::string tail = run.stdout_bytes.substr(at + screens.size());
  EXPECT_TRUE(std::regex_match(tail, kDiskFullReport)) << "[" << tail << "]";
  EXPECT_EQ(run.Describe(), "exit 0");
  std::string log = ReadWorkFile("RESULTS.TXT");
  EXPECT_EQ(log.size(), old_log.size());
  EXPECT_TRUE(log == old_log) << "the log was changed; its end: [" << log.substr(980) << "]";

  // With room for the whole record, the same run appends it.
  RunResult roomy = RunLimited(work_dir(), "3", "v105.trk", "x");
  EXPECT_EQ(roomy.Describe(), "exit 0");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), old_log + Record("V105.TRK", "Version: 1.05"));
}

// Splits a log into records; false when some part is no whole record of
// the expected form.
bool SplitRecords(const std::string& log, std::map<std::string, int>* counts, std::string* bad) {
  static const std::regex kRecord("Track: (P[1-8]\\.TRK)\r\nVersion: 1\\.05\r\n\r\n");
  auto begin = std::sregex_iterator(log.begin(), log.end(), kRecord);
  size_t expected_at = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    if (static_cast<size_t>(it->position()) != expected_at) {
      *bad = log.substr(expected_at, static_cast<size_t>(it->position()) - expected_at);
      return false;
    }
    ++(*counts)[(*it)[1].str()];
    expected_at += static_cast<size_t>(it->length());
  }
  if (expected_at != log.size()) {
    *bad = log.substr(expected_at);
    return false;
  }
  return true;
}

// Eight processes at once, 25 checks each, into one RESULTS.TXT.
void ExpectTwoHundredWholeRecords(const std::string& log) {
  std::map<std::string, int> counts;
  std::string bad;
  EXPECT_TRUE(SplitRecords(log, &counts, &bad))
      << "not a whole record: [" << bad << "] in a log of " << log.size() << " bytes";
  int total = 0;
  for (const auto& [name, count] : counts) {
    EXPECT_EQ(count, 25) << name;
    total += count;
  }
  EXPECT_EQ(total, 200);
  EXPECT_EQ(counts.size(), 8u);
}

std::string EightAtOnce(const std::string& one_process) {
  std::string script;
  for (int p = 1; p <= 8; ++p) {
    std::string body = one_process;
    for (size_t at; (at = body.find("@")) != std::string::npos;) body.replace(at, 1, std::to_string(p));
    script += "( " + body + " ) & ";
  }
  return script + "wait";
}

TEST_F(LogAndTrapTest, EightInteractiveRunsAtOnceLeaveWholeRecords) {
  std::string lapscope = ShellQuote(LapscopeBinary().string());
  std::string checks;
  for (int i = 0; i < 25; ++i) checks += "P@.TRK\\rx";
  for (int p = 1; p <= 8; ++p) WriteWorkFile("P" + std::to_string(p) + ".TRK", "\x05");
  RunOptions options;
  options.working_dir = work_dir();
  options.timeout = std::chrono::seconds(45);
  RunResult run = RunRedirected(
      {"/bin/sh", "-c", EightAtOnce("printf '" + checks + "QUIT\\r' | " + lapscope + " >out@.txt")}, options);
  ASSERT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
  for (int p = 1; p <= 8; ++p) {
    std::string out = ReadWorkFile("out" + std::to_string(p) + ".txt");
    EXPECT_EQ(out.find(kNotFound), std::string::npos) << "process " << p << " failed a check";
    EXPECT_NE(out.find(StreamBytes(FarewellLines())), std::string::npos) << "process " << p;
  }
  ExpectTwoHundredWholeRecords(ReadWorkFile("RESULTS.TXT"));
}

TEST_F(LogAndTrapTest, EightShellsOfOneShotRunsAtOnceLeaveWholeRecords) {
  std::string lapscope = ShellQuote(LapscopeBinary().string());
  for (int p = 1; p <= 8; ++p) WriteWorkFile("P" + std::to_string(p) + ".TRK", "\x05");
  RunOptions options;
  options.working_dir = work_dir();
  options.timeout = std::chrono::seconds(45);
  RunResult run = RunRedirected({"/bin/sh", "-c",
                                 EightAtOnce("i=0; while [ $i -lt 25 ]; do printf x | " + lapscope +
                                             " p@.trk >>out@.txt; i=$((i+1)); done")},
                                options);
  ASSERT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
  for (int p = 1; p <= 8; ++p) {
    std::string out = ReadWorkFile("out" + std::to_string(p) + ".txt");
    EXPECT_EQ(out.find(kNotFound), std::string::npos) << "process " << p << " failed a check";
  }
  ExpectTwoHundredWholeRecords(ReadWorkFile("RESULTS.TXT"));
}

}  // namespace
}  // namespace lapscope_e2e
