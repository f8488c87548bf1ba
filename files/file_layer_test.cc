// The file layer against real files in a temporary folder that is the
// working directory of the test.

#include "files/file_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "errors/run_time_error.h"
#include "host/posix/posix_clock.h"
#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// Records the text; the column follows it within the current line.
class RecordingOutput : public ListingOutput {
 public:
  explicit RecordingOutput(int width = 80) : width_(width) {}
  void PrintText(std::string_view text) override {
    text_ += text;
    column_ += static_cast<int>(text.size());
  }
  void PrintLine(std::string_view text) override {
    PrintText(text);
    text_ += '\n';
    column_ = 1;
  }
  int Column() const override { return column_; }
  int Width() const override { return width_; }
  const std::string& text() const { return text_; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(text_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  int width_;
  int column_ = 1;
  std::string text_;
};

using testing::ReadFile;
using testing::WriteFile;

std::uint16_t ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

// The DOS form of a path whose components are all valid short names.
std::string DosFormOf(const fs::path& path) {
  std::string dos = "C:";
  for (const fs::path& part : path.relative_path()) {
    dos += '\\';
    for (char c : part.string()) dos += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return dos;
}

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    saved_ = fs::current_path();
    fs::current_path(dir_);
    dos_dir_ = DosFormOf(dir_);
  }
  void TearDown() override { fs::current_path(saved_); }

  // The cells a listing of the working directory gives for these names, in
  // the order the directory yields them.
  std::vector<std::string> InReadOrder(const std::vector<std::string>& names) {
    int fd = -1;
    std::vector<HostDirEntry> entries;
    std::vector<HostShortName> short_names;
    posix_.OpenDir(dir_.string(), fd);
    posix_.ReadDir(fd, entries, short_names);
    posix_.Close(fd);
    std::vector<std::string> ordered;
    for (const HostDirEntry& e : entries) {
      if (std::find(names.begin(), names.end(), e.name) != names.end()) ordered.push_back(e.name);
    }
    return ordered;
  }

  // Right below the root, in a folder whose DOS name is its own (/tmp is
  // C:\\TMP), so that the working directory's DOS form is known and short
  // whatever the system's temporary directory: the tests of that form and of
  // its 64-character limit depend on it.
  testing::ScopedTempDir temp_{"ls", "/tmp"};
  fs::path dir_ = temp_.path();
  fs::path saved_;
  std::string dos_dir_;
  PosixFiles posix_;
  FakeClock clock_;
  RecordingOutput out_;
  FileLayer files_{posix_, clock_, out_, true};
};

std::string Cell(std::string name, std::string ext, bool dir) {
  name.resize(8, ' ');
  ext.resize(4, ' ');
  return name + ext + (dir ? "<DIR> " : "      ");
}

TEST_F(FileLayerTest, FourMatchesFillALineAndLeaveAnEmptyOne) {
  std::vector<std::string> names = {"a.trk", "b.trk", "c.trk", "d.trk"};
  for (const auto& n : names) WriteFile(n, "x");
  WriteFile("e.txt", "x");
  files_.ListMatches("*.trk");
  std::string row;
  for (const auto& n : InReadOrder(names))
    row += Cell(std::string(1, static_cast<char>(std::toupper(n[0]))), ".TRK", false);
  std::vector<std::string> lines = out_.Lines();
  ASSERT_EQ(lines.size(), 4u) << out_.text();
  EXPECT_EQ(lines[0], dos_dir_);
  EXPECT_EQ(lines[1], row);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].front(), ' ');
  EXPECT_NE(lines[3].find_first_of("0123456789"), std::string::npos);
  EXPECT_EQ(lines[3].substr(lines[3].size() - 11), " Bytes free");
}

TEST_F(FileLayerTest, FiveMatchesEndWithoutAnEmptyLine) {
  std::vector<std::string> names = {"a.trk", "b.trk", "c.trk", "d.trk", "e.trk"};
  for (const auto& n : names) WriteFile(n, "x");
  files_.ListMatches("*.TRK");
  std::vector<std::string> lines = out_.Lines();
  ASSERT_EQ(lines.size(), 4u) << out_.text();
  EXPECT_EQ(lines[1].size(), 72u);
  EXPECT_EQ(lines[2].size(), 18u);
  EXPECT_NE(lines[3].find(" Bytes free"), std::string::npos);
}

TEST_F(FileLayerTest, FortyColumnsHoldTwoCells) {
  RecordingOutput narrow(40);
  FileLayer files(posix_, clock_, narrow, true);
  for (const char* n : {"a.trk", "b.trk", "c.trk"}) WriteFile(n, "x");
  files.ListMatches("*.TRK");
  std::vector<std::string> lines = narrow.Lines();
  ASSERT_EQ(lines.size(), 4u) << narrow.text();
  EXPECT_EQ(lines[1].size(), 36u);
  EXPECT_EQ(lines[2].size(), 18u);
}

TEST_F(FileLayerTest, DirectoriesDotEntriesAliasesAndHiddenNames) {
  fs::create_directory("tracks");
  fs::create_directory("sprint tracks");
  WriteFile("track1.trk", "x");
  WriteFile(".hidden", "x");
  files_.ListMatches("");
  const std::string& text = out_.text();
  EXPECT_NE(text.find(Cell("", ".", true)), std::string::npos) << text;
  EXPECT_NE(text.find(Cell("", "..", true)), std::string::npos) << text;
  EXPECT_NE(text.find(Cell("TRACKS", "", true)), std::string::npos) << text;
  EXPECT_NE(text.find(Cell("SPRINT~1", "", true)), std::string::npos) << text;
  EXPECT_NE(text.find("TRACK1  .TRK      "), std::string::npos) << text;
  EXPECT_EQ(text.find("HIDDEN"), std::string::npos) << text;
}

TEST_F(FileLayerTest, ASubdirectoryNamedAloneListsAsOneEntry) {
  fs::create_directory("tracks");
  files_.ListMatches("tracks");
  std::vector<std::string> lines = out_.Lines();
  ASSERT_EQ(lines.size(), 3u) << out_.text();
  EXPECT_EQ(lines[1], Cell("TRACKS", "", true));
}

// A name without a wildcard is looked up, not matched against every entry:
// it must list what matching would list, hidden names and aliases alike.
// The open reads a name in fields as the listing does: the file that the
// existence test listed is the one opened, and no other is made.
TEST_F(FileLayerTest, TheOpenFindsWhatTheListingFound) {
  WriteFile("track", "\x05");
  for (const char* name : {"track.", "track ", "TRACK.  ", "track"}) {
    out_ = RecordingOutput();
    files_.ListMatches(name);
    EXPECT_EQ(out_.Lines().at(1), "TRACK             ") << "[" << name << "]";
    files_.OpenFile(name, 1, OpenMode::ByteRead);
    std::string probe = " ";
    files_.ReadAt(1, 1, probe);
    EXPECT_EQ(probe, "\x05") << "[" << name << "]";
    files_.CloseFile(1);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"track"});
  // A missing name with an empty extension is made without its dot.
  files_.OpenFile("new.", 2, OpenMode::ByteRead);
  files_.CloseAll();
  EXPECT_TRUE(fs::exists(dir_ / "NEW"));
  EXPECT_FALSE(fs::exists(dir_ / "NEW."));
}

// Every way of writing a path that goes through the working directory finds
// the same file, by whole components only: AB\T.TRK is not found in AB's
// neighbour ABC, whose name begins the same.
TEST_F(FileLayerTest, EveryPathThroughTheWorkingDirectoryFindsTheSameFile) {
  fs::create_directories("ab/sub");
  fs::create_directory("abc");
  WriteFile(dir_ / "ab/sub/t.trk", "\2");
  WriteFile(dir_ / "ab/t.trk", "\3");
  WriteFile(dir_ / "abc/t.trk", "\5");
  fs::current_path("ab");
  std::string slashed = dos_dir_;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const struct {
    std::string name;
    const char* byte;
  } cases[] = {
      {"sub\\t.trk", "\2"},
      {"sub/t.trk", "\2"},
      {"sub\\\\t.trk", "\2"},
      {".\\sub\\t.trk", "\2"},
      {dos_dir_ + "\\AB\\SUB\\T.TRK", "\2"},
      {slashed + "/ab/sub/t.trk", "\2"},
      {dos_dir_.substr(2) + "\\AB\\SUB\\T.TRK", "\2"},
      {dos_dir_ + "\\AB\\T.TRK", "\3"},
      {"..\\ab\\t.trk", "\3"},
      {"..\\abc\\t.trk", "\5"},
      {dos_dir_ + "\\ABC\\T.TRK", "\5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files_.OpenFile(c.name, 1, OpenMode::ByteRead);
    std::string byte(1, ' ');
    files_.ReadAt(1, 1, byte);
    EXPECT_EQ(byte, c.byte);
    files_.CloseFile(1);
  }
  fs::current_path(dir_);
}

TEST_F(FileLayerTest, ANameWithoutWildcardListsWhatMatchingWould) {
  fs::create_directory("sprint tracks");
  WriteFile("t1", "x");
  WriteFile("t1.trk", "x");
  WriteFile(".hidden", "x");
  for (int i = 0; i < 50; ++i) WriteFile("t1" + std::to_string(i) + ".trk", "x");
  const struct {
    const char* pattern;
    const char* cell;  // nullptr: File not found
  } cases[] = {
      {"t1.trk", "T1      .TRK      "},
      {"T1", "T1                "},
      {"t1.", "T1                "},
      {"sprint~1", "SPRINT~1    <DIR> "},
      {"HIDDEN~1", nullptr},  // the alias of a hidden name
      {"t2.trk", nullptr},
      {"nope\\t1.trk", nullptr},
  };
  for (const auto& c : cases) {
    out_ = RecordingOutput();
    std::uint16_t err = ErrorOf([&] { files_.ListMatches(c.pattern); });
    std::vector<std::string> lines = out_.Lines();
    if (c.cell == nullptr) {
      EXPECT_EQ(err, Number(ErrorCode::FileNotFound)) << c.pattern;
      EXPECT_EQ(out_.text(), dos_dir_ + "\n") << c.pattern;
      continue;
    }
    EXPECT_EQ(err, 0) << c.pattern;
    ASSERT_EQ(lines.size(), 3u) << c.pattern << ": " << out_.text();
    EXPECT_EQ(lines[1], c.cell) << c.pattern;
    EXPECT_EQ(lines[2].substr(lines[2].size() - 11), " Bytes free") << c.pattern;
  }
}

TEST_F(FileLayerTest, FirstLineIsTheCurrentDirectoryWhenThePatternNamesAnother) {
  fs::create_directory("tracks");
  WriteFile("tracks/x.trk", "x");
  files_.ListMatches("tracks\\*.trk");
  std::vector<std::string> lines = out_.Lines();
  ASSERT_EQ(lines.size(), 3u) << out_.text();
  EXPECT_EQ(lines[0], dos_dir_);
  EXPECT_EQ(lines[1], Cell("X", ".TRK", false));
}

TEST_F(FileLayerTest, NothingMatchingPrintsTheFirstLineThenFileNotFound) {
  WriteFile("a.txt", "x");
  EXPECT_EQ(ErrorOf([&] { files_.ListMatches("*.TRK"); }), Number(ErrorCode::FileNotFound));
  EXPECT_EQ(out_.text(), dos_dir_ + "\n");
  EXPECT_EQ(ErrorOf([&] { files_.ListMatches("nope\\*.*"); }), Number(ErrorCode::FileNotFound));
}

TEST_F(FileLayerTest, BadNamesFailBeforeAnythingIsPrinted) {
  EXPECT_EQ(ErrorOf([&] { files_.ListMatches("MYLONGTRACK.TRK"); }), Number(ErrorCode::BadFileName));
  EXPECT_EQ(ErrorOf([&] { files_.ListMatches("a:"); }), Number(ErrorCode::DeviceUnavailable));
  EXPECT_EQ(ErrorOf([&] { files_.ListMatches("a:\\x"); }), Number(ErrorCode::DeviceUnavailable));
  EXPECT_EQ(out_.text(), "");
}

TEST_F(FileLayerTest, LowerCaseFindsTheSameFile) {
  WriteFile("TRACK1.TRK", "x");
  files_.ListMatches("c:track1.trk");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_);
  EXPECT_EQ(out_.Lines().at(1), Cell("TRACK1", ".TRK", false));
}

TEST_F(FileLayerTest, TheCurrentDirectoryShowsByItsDosNames) {
  fs::create_directory("sprint tracks");
  fs::current_path("sprint tracks");
  files_.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\SPRINT~1");
}

// The DOS form of the working directory is kept between operations while
// its ancestors are unchanged; another program's change to one of them, or a
// rename of the directory itself, shows at the next operation.
// Files whose clock runs a second ahead of the real one: what is read now has
// settled, as it would have a little later.
class AheadFiles : public FaultyFiles {
 public:
  explicit AheadFiles(HostFiles& base) : FaultyFiles(base) { ahead_seconds = 1; }
};

using testing::SetBack;

TEST_F(FileLayerTest, TheCurrentDirectoryFollowsChangesOfItsAncestors) {
  AheadFiles ahead(posix_);
  FileLayer files(ahead, clock_, out_, true);
  fs::create_directory("longtrackfolder");
  fs::current_path("longtrackfolder");
  SetBack(dir_, 10);
  files.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\LONGTR~1");
  out_ = RecordingOutput();
  files.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\LONGTR~1");

  // A folder that sorts first takes the alias's number.
  fs::create_directory(dir_ / "longtrackaaaa");
  out_ = RecordingOutput();
  files.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\LONGTR~2");

  SetBack(dir_, 20);
  out_ = RecordingOutput();
  files.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\LONGTR~2");
  fs::rename(dir_ / "longtrackfolder", dir_ / "pits");
  out_ = RecordingOutput();
  files.ListMatches("");
  EXPECT_EQ(out_.Lines().at(0), dos_dir_ + "\\PITS");
}

// While no directory on the way to the working directory changed, the walk
// stands without getcwd: a rename or a move anywhere on the way changes an
// entry of one of them, and shows at the next operation.
TEST_F(FileLayerTest, ARenameOrAMoveOnTheWayIsSeenAtTheNextOperation) {
  struct Case {
    const char* what;
    fs::path from;  // below the test's folder
    fs::path to;
    const char* shown;  // below the test's folder's DOS form
  };
  const Case cases[] = {
      {"the working directory renamed", "a/b", "a/c", "\\A\\C"},
      {"an ancestor renamed", "a", "z", "\\Z\\B"},
      {"the working directory moved into another folder", "a/b", "d/b", "\\D\\B"},
      {"an ancestor moved into another folder", "a", "d/a", "\\D\\A\\B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::current_path(dir_);
    fs::remove_all("a");
    fs::remove_all("z");
    fs::remove_all("d");
    fs::create_directories("a/b");
    fs::create_directory("d");
    fs::current_path("a/b");
    for (const fs::path& p : {dir_, dir_ / "a", dir_ / "d"}) SetBack(p, 10);
    AheadFiles ahead(posix_);
    RecordingOutput out;
    FileLayer files(ahead, clock_, out, true);
    const std::vector<HostStat> above = testing::StampsDownTo(dir_.string());
    files.ListMatches("");
    EXPECT_EQ(out.Lines().at(0), dos_dir_ + "\\A\\B");
    const int walks = ahead.Count(FaultyFiles::Call::GetCwd);
    out = RecordingOutput();
    files.ListMatches("");
    EXPECT_EQ(out.Lines().at(0), dos_dir_ + "\\A\\B");
    // The folders above the test's (the system's temporary folder) may change
    // meanwhile: other programs make their folders there.
    if (testing::SameStamps(above, testing::StampsDownTo(dir_.string()))) {
      EXPECT_EQ(ahead.Count(FaultyFiles::Call::GetCwd), walks) << "walked again, nothing having changed";
    }
    fs::rename(dir_ / c.from, dir_ / c.to);
    out = RecordingOutput();
    files.ListMatches("");
    EXPECT_EQ(out.Lines().at(0), dos_dir_ + c.shown);
  }
  fs::current_path(dir_);
}

// The open of a plain name goes through the working directory's own
// descriptor and looks the name up there alone: a change above the working
// directory since the last walk decides nothing about it, so the open walks
// up no more; a change in the working directory itself shows at once.
TEST_F(FileLayerTest, TheOpenOfAPlainNameLooksOnlyInTheWorkingDirectory) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string byte;   // what the open of T.TRK reads then
    const char* shown;  // the listing after the opens, below the test's folder's DOS form
  };
  const Case cases[] = {
      {"the working directory renamed", [&] { fs::rename(dir_ / "a/b", dir_ / "a/c"); }, "\5", "\\A\\C"},
      {"an ancestor renamed", [&] { fs::rename(dir_ / "a", dir_ / "z"); }, "\5", "\\Z\\B"},
      {"the working directory moved into another folder", [&] { fs::rename(dir_ / "a/b", dir_ / "d/b"); },
       "\5", "\\D\\B"},
      // Upper case sorts first: the new file takes the name T.TRK.
      {"a spelling that sorts first made beside the owner", [&] { WriteFile(dir_ / "a/b/T.TRK", "\3"); },
       "\3", "\\A\\B"},
      {"the owner removed", [&] { fs::remove(dir_ / "a/b/t.trk"); }, std::string(1, '\0'), "\\A\\B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::current_path(dir_);
    for (const char* old : {"a", "z", "d"}) fs::remove_all(old);
    fs::create_directories("a/b");
    fs::create_directory("d");
    WriteFile(dir_ / "a/b/t.trk", "\5");
    fs::current_path("a/b");
    for (const fs::path& p : {dir_, dir_ / "a", dir_ / "a/b", dir_ / "d"}) SetBack(p, 10);
    AheadFiles ahead(posix_);
    RecordingOutput out;
    FileLayer files(ahead, clock_, out, true);
    files.ListMatches("T.TRK");
    EXPECT_EQ(out.Lines().at(0), dos_dir_ + "\\A\\B");
    const int walks = ahead.Count(FaultyFiles::Call::GetCwd);
    c.change();
    files.OpenFile("T.TRK", 1, OpenMode::ByteRead);
    std::string byte(1, ' ');
    files.ReadAt(1, 1, byte);
    EXPECT_EQ(byte, c.byte);
    // The same file, by another spelling, cannot be opened to append.
    EXPECT_EQ(ErrorOf([&] { files.OpenFile("t.trk", 2, OpenMode::TextAppend); }),
              Number(ErrorCode::FileAlreadyOpen));
    files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
    files.WriteLine(2, "record");
    files.CloseAll();
    EXPECT_EQ(ahead.Count(FaultyFiles::Call::GetCwd), walks) << "an open walked up to the working directory";
    EXPECT_EQ(ReadFile(fs::current_path() / "RESULTS.TXT"), "record\r\n");
    // The next listing takes the working directory anew.
    out = RecordingOutput();
    files.ListMatches("");
    EXPECT_EQ(out.Lines().at(0), dos_dir_ + c.shown);
  }
  fs::current_path(dir_);
}

// The names that the spellings of which are asked, in order.
class NamesAsked : public AheadFiles {
 public:
  using AheadFiles::AheadFiles;
  HostStatus EntryAt(int dir, std::string_view name, HostStat& st) override {
    asked.emplace_back(name);
    return AheadFiles::EntryAt(dir, name, st);
  }
  HostStatus OpenDirAt(int dir, std::string_view name, int& fd) override {
    opened.emplace_back(name);
    return AheadFiles::OpenDirAt(dir, name, fd);
  }
  std::vector<std::string> asked;
  std::vector<std::string> opened;  // the folders opened by name
};

// A walk again, after a change of one directory on the way, asks again only
// for the name that directory gives, and opens nothing above it again: the
// others' stamps stand as they had settled.
TEST_F(FileLayerTest, AWalkAgainAsksOnlyTheChangedDirectoryOnTheWay) {
  fs::create_directories("a/b/c");
  fs::current_path("a/b/c");
  for (const fs::path& p : {dir_, dir_ / "a", dir_ / "a" / "b"}) SetBack(p, 10);
  NamesAsked files_asked(posix_);
  RecordingOutput out;
  FileLayer files(files_asked, clock_, out, true);
  files.ListMatches("");
  EXPECT_EQ(out.Lines().at(0), dos_dir_ + "\\A\\B\\C");
  WriteFile(dir_ / "a" / "b" / "new.trk", "x");
  files_asked.asked.clear();
  files_asked.opened.clear();
  out = RecordingOutput();
  files.ListMatches("");
  EXPECT_EQ(out.Lines().at(0), dos_dir_ + "\\A\\B\\C");
  const std::vector<std::string>& asked = files_asked.asked;
  EXPECT_NE(std::find(asked.begin(), asked.end(), "C"), asked.end());
  EXPECT_EQ(std::find(asked.begin(), asked.end(), "A"), asked.end());
  EXPECT_EQ(std::find(asked.begin(), asked.end(), "B"), asked.end());
  const std::vector<std::string>& opened = files_asked.opened;
  EXPECT_EQ(std::find(opened.begin(), opened.end(), "a"), opened.end());
  EXPECT_EQ(std::find(opened.begin(), opened.end(), "b"), opened.end());
  fs::current_path(dir_);
}

TEST_F(FileLayerTest, ADeepWorkingDirectoryBecomesTheRoot) {
  fs::path deep = "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg";
  fs::create_directories(deep);
  fs::current_path(deep);
  WriteFile("x.trk", "A");
  files_.ListMatches("");
  std::vector<std::string> lines = out_.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "C:\\");
  EXPECT_EQ(lines[1], Cell("X", ".TRK", false));  // no "." and ".." at the root
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("..\\x.trk", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::BadFileName));
  files_.OpenFile("\\x.trk", 1, OpenMode::ByteRead);
  std::string byte(1, '\0');
  files_.ReadAt(1, 1, byte);
  EXPECT_EQ(byte, "A");
}

// A chain of folders below the working directory whose path is longer than
// the longest the host takes in one name: getcwd still gives it, an open of
// it fails. Each step is taken by a short relative name, as is the removal.
class FoldersBeyondTheLongestPath {
 public:
  explicit FoldersBeyondTheLongestPath(const fs::path& top) : top_(top) {
    for (std::size_t length = top.string().size(); length <= PATH_MAX; length += kLevel.size() + 1) {
      if (::mkdir(kLevel.c_str(), 0700) != 0 || ::chdir(kLevel.c_str()) != 0) return;
      ++depth_;
    }
  }
  ~FoldersBeyondTheLongestPath() {
    if (::chdir(top_.c_str()) != 0) return;
    for (std::size_t i = 0; i < depth_; ++i) {
      if (::chdir(kLevel.c_str()) != 0) return;
    }
    for (std::size_t i = depth_; i > 0; --i) {
      std::error_code ignored;
      for (const fs::directory_entry& e : fs::directory_iterator(".", ignored)) fs::remove(e.path(), ignored);
      if (::chdir("..") != 0 || ::rmdir(kLevel.c_str()) != 0) return;
    }
  }
  FoldersBeyondTheLongestPath(const FoldersBeyondTheLongestPath&) = delete;
  FoldersBeyondTheLongestPath& operator=(const FoldersBeyondTheLongestPath&) = delete;
  bool made() const { return depth_ > 0; }

 private:
  inline static const std::string kLevel = std::string(200, 'd');
  fs::path top_;
  std::size_t depth_ = 0;
};

// C: is rooted at a deep working directory so that deep folders still work:
// one deeper than the longest host path too, whose files are listed, read
// and appended to through the working directory itself.
TEST_F(FileLayerTest, AWorkingDirectoryBeyondTheLongestHostPathWorksAsTheRoot) {
  FoldersBeyondTheLongestPath deep(dir_);
  ASSERT_TRUE(deep.made());
  std::string here;
  ASSERT_EQ(posix_.GetCwd(here), HostFailure::None);
  ASSERT_GT(here.size(), static_cast<std::size_t>(PATH_MAX));
  WriteFile("x.trk", "A");
  files_.ListMatches("");
  std::vector<std::string> lines = out_.Lines();
  ASSERT_GE(lines.size(), 2u) << out_.text();
  EXPECT_EQ(lines[0], "C:\\");
  EXPECT_EQ(lines[1], Cell("X", ".TRK", false));
  files_.OpenFile("x.trk", 1, OpenMode::ByteRead);
  std::string byte(1, '\0');
  files_.ReadAt(1, 1, byte);
  EXPECT_EQ(byte, "A");
  files_.OpenFile("\\results.txt", 2, OpenMode::TextAppend);
  files_.WriteLine(2, "Track: X.TRK");
  files_.CloseAll();
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "Track: X.TRK\r\n");
}

TEST_F(FileLayerTest, AChangedDirectoryIsReadAgain) {
  WriteFile("a.trk", "x");
  files_.ListMatches("*.TRK");
  WriteFile("new.trk", "x");
  out_ = RecordingOutput();
  files_.ListMatches("new.trk");
  EXPECT_EQ(out_.Lines().at(1), Cell("NEW", ".TRK", false));
}

TEST_F(FileLayerTest, AFifoNeverBlocksTheListingOrTheRead) {
  ASSERT_TRUE(testing::MakeFifo((dir_ / "pipe.trk").string()));
  files_.ListMatches("*.TRK");
  EXPECT_EQ(out_.Lines().at(1), Cell("PIPE", ".TRK", false));
  files_.OpenFile("pipe.trk", 1, OpenMode::ByteRead);
  std::string byte(1, 'x');
  files_.ReadAt(1, 1, byte);
  EXPECT_EQ(byte, std::string(1, '\0'));
  files_.CloseAll();
}

TEST_F(FileLayerTest, ByteReadOfAMissingNameCreatesItAndReadsZero) {
  files_.OpenFile("new.trk", 1, OpenMode::ByteRead);
  EXPECT_TRUE(fs::exists("NEW.TRK"));
  std::string byte(1, 'x');
  files_.ReadAt(1, 1, byte);
  EXPECT_EQ(byte, std::string(1, '\0'));
}

TEST_F(FileLayerTest, ReadAtPositions) {
  WriteFile("t.trk", "\x05\x06\x07");
  files_.OpenFile("t.trk", 1, OpenMode::ByteRead);
  std::string buf(2, 'x');
  files_.ReadAt(1, 2, buf);
  EXPECT_EQ(buf, "\x06\x07");
  files_.ReadAt(1, 3, buf);
  EXPECT_EQ(buf, std::string("\x07\0", 2));
  files_.ReadAt(1, 100, buf);
  EXPECT_EQ(buf, std::string(2, '\0'));
  EXPECT_EQ(ErrorOf([&] { files_.ReadAt(1, 0, buf); }), Number(ErrorCode::BadRecordNumber));
  EXPECT_EQ(ErrorOf([&] { files_.ReadAt(1, -1, buf); }), Number(ErrorCode::BadRecordNumber));
  EXPECT_EQ(ErrorOf([&] { files_.ReadAt(3, 1, buf); }), Number(ErrorCode::BadFileNameOrNumber));
  files_.OpenFile("log.txt", 2, OpenMode::TextAppend);
  EXPECT_EQ(ErrorOf([&] { files_.ReadAt(2, 1, buf); }), Number(ErrorCode::BadFileMode));
  EXPECT_EQ(ErrorOf([&] { files_.WriteText(1, "x"); }), Number(ErrorCode::BadFileMode));
  EXPECT_EQ(ErrorOf([&] { files_.WriteLine(1, ""); }), Number(ErrorCode::BadFileMode));
  EXPECT_EQ(ErrorOf([&] { files_.WriteText(1, ""); }), 0);
  EXPECT_EQ(ErrorOf([&] { files_.WriteText(9, "x"); }), Number(ErrorCode::BadFileNameOrNumber));
  EXPECT_EQ(ErrorOf([&] { files_.WriteLine(256, "x"); }), Number(ErrorCode::BadFileNameOrNumber));
}

struct AppendCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file does not exist
  std::string text;
  std::string after;
};

TEST_F(FileLayerTest, AppendPositions) {
  std::string early_mark = std::string("x\x1A") + std::string(200, 'y');
  std::string late_mark = "head\x1A" + std::string(20, 'z');
  const AppendCase cases[] = {
      {"missing", std::nullopt, "new", "new\r\n"},
      {"empty", "", "new", "new\r\n"},
      {"no mark", "old\r\n", "new", "old\r\nnew\r\n"},
      {"mark at the end", "old\r\n\x1A", "new", "old\r\nnew\r\n"},
      {"mark before the last 128 bytes", early_mark, "new", early_mark + "new\r\n"},
      {"mark then 20 bytes, 10 new", late_mark, "12345678", "head12345678\r\n" + std::string(11, 'z')},
      {"0x1A in the text is written", "", "a\x1A", "a\x1A\r\n"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("RESULTS.TXT");
    if (c.before) WriteFile("RESULTS.TXT", *c.before);
    files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
    files_.WriteLine(2, c.text);
    files_.CloseFile(2);
    EXPECT_EQ(ReadFile("RESULTS.TXT"), c.after);
  }
}

TEST_F(FileLayerTest, TheRecordReachesTheFileAtTheClose) {
  WriteFile("RESULTS.TXT", "old\r\n");
  files_.OpenFile("results.txt", 2, OpenMode::TextAppend);
  files_.WriteText(2, "Track: ");
  files_.WriteLine(2, "MYTRACK.TRK");
  files_.WriteLine(2, "Version 1.05");
  files_.WriteLine(2, "");
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\n");
  files_.CloseAll();
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\nTrack: MYTRACK.TRK\r\nVersion 1.05\r\n\r\n");
  files_.CloseFile(2);  // not open: nothing happens
}

TEST_F(FileLayerTest, AFullBufferIsWrittenOutBeforeTheNextByte) {
  files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files_.WriteText(2, std::string(512, 'a'));
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "");
  files_.WriteText(2, "b");
  EXPECT_EQ(ReadFile("RESULTS.TXT"), std::string(512, 'a'));
  files_.CloseFile(2);
  EXPECT_EQ(ReadFile("RESULTS.TXT"), std::string(512, 'a') + "b");
}

TEST_F(FileLayerTest, OpenFileRefusals) {
  fs::create_directory("tracks");
  WriteFile("a.trk", "x");
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::BadFileNameOrNumber));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("*.trk", 1, OpenMode::ByteRead); }), Number(ErrorCode::BadFileName));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("MYLONGTRACK.TRK", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::BadFileName));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("a.trk", 0, OpenMode::ByteRead); }),
            Number(ErrorCode::BadFileNameOrNumber));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("a.trk", 256, OpenMode::ByteRead); }),
            Number(ErrorCode::BadFileNameOrNumber));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("a:x.trk", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::DeviceUnavailable));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("nope\\x.trk", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PathNotFound));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("a.trk\\x.trk", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PathNotFound));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("tracks", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PathFileAccessError));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("tracks", 2, OpenMode::TextAppend); }),
            Number(ErrorCode::PathFileAccessError));
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("tracks\\", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PathFileAccessError));
  EXPECT_FALSE(files_.CloseNext()) << "a failed open left a channel";
}

TEST_F(FileLayerTest, FileAlreadyOpen) {
  WriteFile("RESULTS.TXT", "");
  files_.OpenFile("a.trk", 1, OpenMode::ByteRead);
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("b.trk", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::FileAlreadyOpen));
  files_.CloseFile(1);
  files_.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead);
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("results.txt", 2, OpenMode::TextAppend); }),
            Number(ErrorCode::FileAlreadyOpen));
  files_.CloseFile(1);
  files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile(".\\RESULTS.TXT", 3, OpenMode::TextAppend); }),
            Number(ErrorCode::FileAlreadyOpen));
  files_.OpenFile("RESULTS.TXT", 3, OpenMode::ByteRead);  // reading it beside is allowed
  files_.CloseAll();
  EXPECT_FALSE(files_.CloseNext());
}

// The log read as the track under another name is the same file: whatever
// reaches its device and inode is already open.
TEST_F(FileLayerTest, EveryNameOfAnOpenFileIsAlreadyOpen) {
  WriteFile("RESULTS.TXT", "");
  fs::create_hard_link(dir_ / "RESULTS.TXT", dir_ / "HARD.TXT");
  fs::create_symlink("RESULTS.TXT", dir_ / "SOFT.TXT");
  fs::create_directory_symlink(".", dir_ / "LNK");
  WriteFile("OTHER.TXT", "");
  struct NameCase {
    const char* track;
    std::uint16_t error;
  };
  const NameCase kCases[] = {
      {"RESULTS.TXT", Number(ErrorCode::FileAlreadyOpen)},
      {"results.txt", Number(ErrorCode::FileAlreadyOpen)},
      {"HARD.TXT", Number(ErrorCode::FileAlreadyOpen)},
      {"SOFT.TXT", Number(ErrorCode::FileAlreadyOpen)},
      {"LNK\\RESULTS.TXT", Number(ErrorCode::FileAlreadyOpen)},
      {"LNK\\SOFT.TXT", Number(ErrorCode::FileAlreadyOpen)},
      {"OTHER.TXT", 0},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.track);
    files_.OpenFile(c.track, 1, OpenMode::ByteRead);
    EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend); }), c.error);
    files_.CloseAll();
  }
}

TEST_F(FileLayerTest, ShiftedAliasesOfTheWorkingDirectoryChangeNothing) {
  // The working directory has an alias; another program then adds a folder
  // beside it that takes the alias's number.
  fs::create_directory("longtrackfolder");
  fs::current_path("longtrackfolder");
  files_.ListMatches("");
  files_.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead);
  fs::create_directory(dir_ / "longtrackaaaa");
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend); }),
            Number(ErrorCode::FileAlreadyOpen));
  files_.OpenFile("NEW.TRK", 3, OpenMode::ByteRead);
  EXPECT_TRUE(fs::exists(dir_ / "longtrackfolder" / "NEW.TRK"));
  EXPECT_FALSE(fs::exists(dir_ / "longtrackaaaa" / "NEW.TRK"));
  files_.CloseAll();
}

struct LockCase {
  testing::HeldLock held;
  OpenMode mode;
  std::uint16_t error;
};

TEST_F(FileLayerTest, ALockOfAnotherOpenFileRefuses) {
  WriteFile("RESULTS.TXT", "x");
  const LockCase cases[] = {
      {testing::HeldLock::OfdWrite, OpenMode::ByteRead, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::OfdWrite, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::OfdRead, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::OfdRead, OpenMode::ByteRead, 0},
      {testing::HeldLock::FlockExclusive, OpenMode::ByteRead, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FlockExclusive, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FlockShared, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FlockShared, OpenMode::ByteRead, 0},
      {testing::HeldLock::FcntlWrite, OpenMode::ByteRead, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FcntlWrite, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FcntlRead, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::FcntlRead, OpenMode::ByteRead, 0},
      {testing::HeldLock::Lockf, OpenMode::ByteRead, Number(ErrorCode::PermissionDenied)},
      {testing::HeldLock::Lockf, OpenMode::TextAppend, Number(ErrorCode::PermissionDenied)},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(std::string(testing::HeldLockName(c.held)) +
                 (c.mode == OpenMode::ByteRead ? " ByteRead" : " TextAppend"));
    int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), c.held);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 2, c.mode); }), c.error);
    files_.CloseAll();
    testing::DropLock(fd);
  }
}

// A lease that another open file holds (as a file server or a backup tool
// takes one): an open that conflicts with it is refused at once (EAGAIN)
// while the kernel tells the holder to give it up.
class HeldLease {
 public:
  HeldLease(const fs::path& path, bool write) {
    ::signal(SIGIO, SIG_IGN);  // the holder's notice of the break
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, write ? F_WRLCK : F_RDLCK) != 0) Drop();
  }
  ~HeldLease() { Drop(); }
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  bool held() const { return fd_ >= 0; }
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The open waits for a lease as for a lock: given up meanwhile, the open
// goes on, with the screen shown once before the wait; kept, the open is
// refused after the retry, the file as it was.
TEST_F(FileLayerTest, AnOpenWaitsForALeaseToBeGivenUp) {
  const struct {
    bool write_lease;
    OpenMode mode;
  } cases[] = {
      {false, OpenMode::TextAppend},
      {true, OpenMode::TextAppend},
      {true, OpenMode::ByteRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.write_lease ? "write lease" : "read lease") +
                 (c.mode == OpenMode::ByteRead ? ", ByteRead" : ", TextAppend"));
    WriteFile("RESULTS.TXT", "old\r\n");
    FaultyFiles faulty(posix_);
    FileLayer files(faulty, clock_, out_, true);
    int shown = 0;
    files.SetBeforeLockWait([&shown] { ++shown; });

    HeldLease lease(dir_ / "RESULTS.TXT", c.write_lease);
    if (!lease.held()) GTEST_SKIP() << "no leases on this file system";
    faulty.Before(FaultyFiles::Call::OpenAt, 2, [&lease] { lease.Drop(); });
    EXPECT_EQ(ErrorOf([&] { files.OpenFile("RESULTS.TXT", 2, c.mode); }), 0);
    EXPECT_EQ(faulty.Count(FaultyFiles::Call::OpenAt), 2);
    EXPECT_EQ(shown, 1);
    if (c.mode == OpenMode::TextAppend) files.WriteLine(2, "new");
    files.CloseAll();
    const std::string after = c.mode == OpenMode::TextAppend ? "old\r\nnew\r\n" : "old\r\n";
    EXPECT_EQ(ReadFile("RESULTS.TXT"), after);

    HeldLease kept(dir_ / "RESULTS.TXT", c.write_lease);
    ASSERT_TRUE(kept.held());
    EXPECT_EQ(ErrorOf([&] { files.OpenFile("RESULTS.TXT", 2, c.mode); }), Number(ErrorCode::PermissionDenied));
    EXPECT_GT(faulty.Count(FaultyFiles::Call::OpenAt), 3) << "refused without a wait";
    kept.Drop();  // else the read below would wait for the break of a write lease
    EXPECT_EQ(ReadFile("RESULTS.TXT"), after);
    files.CloseAll();
  }
}

// Every lock the open honours, taken by another program after the open: the
// write-out honours it too, whether of a full buffer or at the close.
class LockAfterTheOpenTest : public FileLayerTest, public ::testing::WithParamInterface<testing::HeldLock> {};

TEST_P(LockAfterTheOpenTest, RefusesTheWriteOutAndLeavesTheLogAsItWas) {
  const std::string log = (dir_ / "RESULTS.TXT").string();
  WriteFile("RESULTS.TXT", "old\r\n");
  files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files_.WriteText(2, std::string(512, 'a'));

  int held = testing::HoldLock(log, GetParam());
  ASSERT_GE(held, 0);
  EXPECT_EQ(ErrorOf([&] { files_.WriteText(2, "b"); }), Number(ErrorCode::PermissionDenied));
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\n");
  testing::DropLock(held);

  held = testing::HoldLock(log, GetParam());
  ASSERT_GE(held, 0);
  EXPECT_EQ(ErrorOf([&] { files_.CloseFile(2); }), Number(ErrorCode::PermissionDenied));
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\n");
  EXPECT_FALSE(files_.CloseNext()) << "a failed close left the channel open";
  testing::DropLock(held);
}

TEST_P(LockAfterTheOpenTest, AWriteOutWaitsForALockThatGoesAway) {
  FaultyFiles faulty(posix_);
  FileLayer files(faulty, clock_, out_, true);
  WriteFile("RESULTS.TXT", "old\r\n");
  files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files.WriteLine(2, "new");
  int held = testing::HoldLock((dir_ / "RESULTS.TXT").string(), GetParam());
  ASSERT_GE(held, 0);
  int shown = 0;
  files.SetBeforeLockWait([&shown] { ++shown; });
  // A stop request is honoured before every sleep of the wait.
  int checks = 0;
  files.SetInLockWait([&checks] { ++checks; });
  // The other program lets go while the write-out waits for it.
  faulty.Before(FaultyFiles::Call::TryLockExclusive, 2, [held] { testing::DropLock(held); });
  EXPECT_EQ(ErrorOf([&] { files.CloseFile(2); }), 0);
  EXPECT_GE(faulty.Count(FaultyFiles::Call::TryLockExclusive), 2);
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\nnew\r\n");
  EXPECT_EQ(shown, 1) << "the screen is shown once, before the wait";
  EXPECT_EQ(checks, faulty.Count(FaultyFiles::Call::TryLockExclusive) - 1);

  // The open waits as well, and shows the screen first; no lock, no wait.
  held = testing::HoldLock((dir_ / "RESULTS.TXT").string(), GetParam());
  ASSERT_GE(held, 0);
  faulty.Before(FaultyFiles::Call::ProbeLock, 2, [held] { testing::DropLock(held); });
  const int checks_before_open = checks;
  files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  EXPECT_EQ(shown, 2);
  EXPECT_GE(checks, checks_before_open + 1);
  files.WriteLine(2, "more");
  files.CloseFile(2);
  EXPECT_EQ(shown, 2);
}

// A Break in the wait (the check throws) ends it there: the open opens
// nothing; the write-out of a full buffer or of a close gives up the
// channel's data and frees the channel, so that the end of the run does not
// wait for the lock once more.
TEST_P(LockAfterTheOpenTest, ABreakInTheWaitEndsItAndGivesUpTheData) {
  const std::string log = (dir_ / "RESULTS.TXT").string();
  WriteFile("RESULTS.TXT", "old\r\n");
  int checks = 0;
  files_.SetInLockWait([&checks] {
    if (++checks == 3) throw ProgramEnd{ProgramEnd::Kind::Break};
  });
  const struct {
    const char* name;
    bool open_first;
    std::function<void()> step;
  } cases[] = {
      {"the open", false, [&] { files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend); }},
      {"a full buffer", true, [&] { files_.WriteText(2, std::string(513, 'a')); }},
      {"the close", true, [&] { files_.CloseFile(2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.open_first) {
      files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
      files_.WriteLine(2, "new");
    }
    int held = testing::HoldLock(log, GetParam());
    ASSERT_GE(held, 0);
    checks = 0;
    const Millis start = clock_.Now();
    bool broke = false;
    try {
      c.step();
    } catch (const ProgramEnd& end) {
      broke = end.kind == ProgramEnd::Kind::Break;
    }
    EXPECT_TRUE(broke);
    EXPECT_EQ(checks, 3);
    EXPECT_LT(clock_.Now() - start, 200) << "the wait went on after the Break";
    testing::DropLock(held);
    EXPECT_FALSE(files_.CloseNext()) << "the channel is left open";
    EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LockAfterTheOpenTest,
                         ::testing::Values(testing::HeldLock::OfdRead, testing::HeldLock::OfdWrite,
                                           testing::HeldLock::FlockExclusive, testing::HeldLock::FlockShared,
                                           testing::HeldLock::FcntlRead, testing::HeldLock::FcntlWrite,
                                           testing::HeldLock::Lockf),
                         [](const ::testing::TestParamInfo<testing::HeldLock>& kind) {
                           return std::string(testing::HeldLockName(kind.param));
                         });

// A host call that fails: the error it gives, 0 where none is raised.
struct HostFaultCase {
  FaultyFiles::Call call;
  HostFailure failure;
  std::uint16_t error;
};

// The walk up the working directory that names it fails on its way, as it
// does when the process has no descriptor left (ulimit -n 6).
TEST_F(FileLayerTest, AWalkThatFailsIsAnErrorNeverANewRoot) {
  // A folder whose name is no short name: only the read of its parent names it.
  fs::create_directory("sub");
  fs::create_directory("sub/sprint tracks");
  WriteFile("sub/v.trk", "\x05");
  WriteFile("sub/sprint tracks/here.trk", "");
  fs::current_path("sub/sprint tracks");
  const HostFaultCase cases[] = {
      {FaultyFiles::Call::OpenDir, HostFailure::NoDescriptors, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::OpenDirAt, HostFailure::NoDescriptors, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::ReadDir, HostFailure::NoDescriptors, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::ReadDir, HostFailure::Failed, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::Stat, HostFailure::NoMemory, Number(ErrorCode::OutOfMemory)},
      {FaultyFiles::Call::EntryAt, HostFailure::Failed, Number(ErrorCode::PathFileAccessError)},
      // A folder that may not be listed: its entry has no name to know, and
      // the walk roots C: at the working directory.
      {FaultyFiles::Call::ReadDir, HostFailure::Refused, 0},
  };
  for (const HostFaultCase& c : cases) {
    SCOPED_TRACE(FaultyFiles::SystemCallOf(c.call));
    FaultyFiles faulty(posix_);
    RecordingOutput out;
    FileLayer files(faulty, clock_, out, true);
    if (c.error == 0) {
      // The walk goes from the root down and reads only the folders whose
      // entries its probes cannot name; how many depends on the folders
      // above this test's (a small /tmp is read, a large one probed). The
      // read of sub is the walk's last, before the listing's own read.
      FaultyFiles counting(posix_);
      RecordingOutput ignored;
      FileLayer dry(counting, clock_, ignored, true);
      dry.ListMatches("");
      faulty.Fail(c.call, counting.Count(FaultyFiles::Call::ReadDir) - 1, c.failure);
      files.ListMatches("");
      EXPECT_EQ(out.Lines().at(0), "C:\\");
      continue;
    }
    faulty.Fail(c.call, 1, c.failure);
    EXPECT_EQ(ErrorOf([&] { files.ListMatches("..\\v.trk"); }), c.error);
    EXPECT_EQ(out.text(), "") << "printed before the error";
    // The open fails as well; the next operation walks again and finds the
    // file in the folder that the walk had named.
    RecordingOutput again;
    FileLayer next(faulty, clock_, again, true);
    faulty.Fail(c.call, 1, c.failure);
    EXPECT_EQ(ErrorOf([&] { next.OpenFile("..\\v.trk", 1, OpenMode::ByteRead); }), c.error);
    EXPECT_EQ(ErrorOf([&] { next.ListMatches("..\\v.trk"); }), 0) << again.text();
    EXPECT_EQ(again.Lines().at(0), dos_dir_ + "\\SUB\\SPRINT~1");
    next.OpenFile("..\\v.trk", 1, OpenMode::ByteRead);
    std::string byte(1, '\0');
    next.ReadAt(1, 1, byte);
    EXPECT_EQ(byte, "\x05");
    next.CloseAll();
  }
}

// Another program's lock met at the open is waited for a little (200 ms on
// the clock, a look every 2 ms), then refused.
TEST_F(FileLayerTest, TheOpenWaitsForALockThenRefuses) {
  WriteFile("RESULTS.TXT", "x");
  int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), testing::HeldLock::OfdWrite);
  ASSERT_GE(fd, 0);
  const Millis start = clock_.now;
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PermissionDenied));
  EXPECT_EQ(clock_.now - start, 200);
  EXPECT_EQ(clock_.sleeps, 100);
  EXPECT_FALSE(files_.CloseNext());
  testing::DropLock(fd);
}

TEST_F(FileLayerTest, ALockLetGoDuringTheWaitLetsTheOpenThrough) {
  WriteFile("RESULTS.TXT", "x");
  int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), testing::HeldLock::FlockExclusive);
  ASSERT_GE(fd, 0);
  clock_.on_sleep = [&] {
    if (clock_.sleeps == 3) testing::DropLock(fd);
    return false;
  };
  const Millis start = clock_.now;
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead); }), 0);
  EXPECT_EQ(clock_.now - start, 6);
  files_.CloseAll();
}

// A signal's wake-up cuts a sleep of the wait short; the wait goes on to its
// deadline all the same.
TEST_F(FileLayerTest, ASignalDoesNotShortenTheLockWait) {
  WriteFile("RESULTS.TXT", "x");
  int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), testing::HeldLock::OfdWrite);
  ASSERT_GE(fd, 0);
  clock_.on_sleep = [&] { return clock_.sleeps % 2 == 0; };
  const Millis start = clock_.now;
  EXPECT_EQ(ErrorOf([&] { files_.OpenFile("RESULTS.TXT", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PermissionDenied));
  EXPECT_EQ(clock_.now - start, 200);
  testing::DropLock(fd);
}

// At the write-out another program's lock is waited for up to 2 s.
TEST_F(FileLayerTest, TheWriteOutWaitsForAnotherProgramsLock) {
  WriteFile("RESULTS.TXT", "old\r\n");
  files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files_.WriteLine(2, "new");
  int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), testing::HeldLock::OfdWrite);
  ASSERT_GE(fd, 0);
  clock_.on_sleep = [&] {
    if (clock_.sleeps == 5) testing::DropLock(fd);
    return false;
  };
  const Millis start = clock_.now;
  EXPECT_EQ(ErrorOf([&] { files_.CloseFile(2); }), 0);
  EXPECT_EQ(clock_.now - start, 5);
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old\r\nnew\r\n");
}

TEST_F(FileLayerTest, TheWriteOutGivesUpOnALockHeldTooLong) {
  WriteFile("RESULTS.TXT", "old");
  files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  files_.WriteLine(2, "new");
  int fd = testing::HoldLock((dir_ / "RESULTS.TXT").string(), testing::HeldLock::OfdWrite);
  ASSERT_GE(fd, 0);
  const Millis start = clock_.now;
  EXPECT_EQ(ErrorOf([&] { files_.CloseFile(2); }), Number(ErrorCode::PermissionDenied));
  EXPECT_EQ(clock_.now - start, 2000);
  testing::DropLock(fd);
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old");
}

class DiskFullTest : public FileLayerTest {
 protected:
  FaultyFiles faulty_{posix_};
  FileLayer faulty_files_{faulty_, clock_, out_, true};
};

TEST_F(DiskFullTest, AShortWriteAtTheCloseLeavesTheFileAsItWas) {
  std::string before =
      "old\r\n\x1A"
      "tail";
  WriteFile("RESULTS.TXT", before);
  faulty_files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  faulty_files_.WriteLine(2, "Track: a record longer than the old tail");
  faulty_.ShortWrite(1, 7);
  EXPECT_EQ(ErrorOf([&] { faulty_files_.CloseFile(2); }), Number(ErrorCode::DiskFull));
  EXPECT_EQ(ReadFile("RESULTS.TXT"), before);
  EXPECT_FALSE(faulty_files_.CloseNext()) << "the channel is still open";
  faulty_files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);  // free again
}

TEST_F(DiskFullTest, NoSpaceOnAFullBufferFreesTheChannel) {
  WriteFile("RESULTS.TXT", "old");
  faulty_files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  faulty_files_.WriteText(2, std::string(512, 'a'));
  faulty_.Fail(FaultyFiles::Call::WriteAt, 1, HostFailure::NoSpace);
  EXPECT_EQ(ErrorOf([&] { faulty_files_.WriteText(2, "b"); }), Number(ErrorCode::DiskFull));
  EXPECT_EQ(ReadFile("RESULTS.TXT"), "old");
  EXPECT_EQ(ErrorOf([&] { faulty_files_.WriteText(2, "b"); }), Number(ErrorCode::BadFileNameOrNumber));
}

TEST_F(DiskFullTest, OtherWriteFailuresOfAFullBufferLeaveTheChannelOpen) {
  faulty_files_.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
  faulty_files_.WriteText(2, std::string(512, 'a'));
  faulty_.Fail(FaultyFiles::Call::WriteAt, 1, HostFailure::Failed);
  EXPECT_EQ(ErrorOf([&] { faulty_files_.WriteText(2, "b"); }), Number(ErrorCode::PathFileAccessError));
  faulty_files_.WriteText(2, "b");
  faulty_files_.CloseFile(2);
  EXPECT_EQ(ReadFile("RESULTS.TXT"), std::string(512, 'a') + "b");
}

// Why the log's last open or write-out failed, for the shell's user: the
// file by its host path where a plain name named it in the working
// directory, else by its DOS path; the host's words where it gave them, the
// error's own text where it gave none.
TEST_F(DiskFullTest, TheFailureOfAnOpenOrAWriteOutIsNotedForItsChannel) {
  fs::create_directories("SUB/R.TXT");
  const struct {
    const char* name;
    std::function<void(FileLayer&)> step;
    std::string file;
    std::string reason;
    ErrorCode error;
  } cases[] = {
      {"a full buffer",
       [&](FileLayer& layer) {
         layer.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
         layer.WriteText(2, std::string(512, 'a'));
         faulty_.Fail(FaultyFiles::Call::WriteAt, 1, HostFailure::NoSpace);
         layer.WriteText(2, "b");
       },
       (dir_ / "RESULTS.TXT").string(), "Disk full", ErrorCode::DiskFull},
      {"the close",
       [&](FileLayer& layer) {
         layer.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
         layer.WriteLine(2, "Track: a record");
         faulty_.ShortWrite(1, 3);
         layer.CloseFile(2);
       },
       (dir_ / "RESULTS.TXT").string(), "Disk full", ErrorCode::DiskFull},
      {"an open by a path", [&](FileLayer& layer) { layer.OpenFile("SUB\\R.TXT", 2, OpenMode::TextAppend); },
       dos_dir_ + "\\SUB\\R.TXT", "Is a directory", ErrorCode::PathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayer layer(faulty_, clock_, out_, true);  // no failure noted before
    EXPECT_EQ(ErrorOf([&] { c.step(layer); }), Number(c.error));
    const std::optional<FileLayer::Failure> failure = layer.FailureOf(2);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->file, c.file);
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->number, Number(c.error));
    EXPECT_FALSE(layer.FailureOf(1).has_value()) << "no other channel's";
    layer.CloseAll();
  }
}

TEST_F(DiskFullTest, HostRefusalsOfTheOpen) {
  const HostFaultCase cases[] = {
      {FaultyFiles::Call::CreateAt, HostFailure::NoSpace, Number(ErrorCode::TooManyFiles)},
      {FaultyFiles::Call::CreateAt, HostFailure::TooManyLinks, Number(ErrorCode::TooManyFiles)},
      {FaultyFiles::Call::CreateAt, HostFailure::ReadOnly, Number(ErrorCode::PermissionDenied)},
      {FaultyFiles::Call::CreateAt, HostFailure::Refused, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::CreateAt, HostFailure::TooLarge, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::OpenAt, HostFailure::Refused, Number(ErrorCode::PathFileAccessError)},
      {FaultyFiles::Call::OpenAt, HostFailure::NoDescriptors, Number(ErrorCode::PathFileAccessError)},
      // Another program's hold (a lease being given up) is waited for: one
      // refusal passes; one that lasts is AnOpenWaitsForALeaseToBeGivenUp.
      {FaultyFiles::Call::OpenAt, HostFailure::Locked, 0},
      {FaultyFiles::Call::OpenAt, HostFailure::MissingDirectory, Number(ErrorCode::PathNotFound)},
      {FaultyFiles::Call::OpenAt, HostFailure::NoMemory, Number(ErrorCode::OutOfMemory)},
      {FaultyFiles::Call::OpenAt, HostFailure::Failed, Number(ErrorCode::PathFileAccessError)},
  };
  for (const HostFaultCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    fs::remove("NEW.TRK");
    faulty_.Fail(c.call, 1, c.failure);
    EXPECT_EQ(ErrorOf([&] { faulty_files_.OpenFile("new.trk", 2, OpenMode::TextAppend); }), c.error);
    if (c.error == 0) {
      EXPECT_TRUE(faulty_files_.CloseNext());
    }
    EXPECT_FALSE(faulty_files_.CloseNext());
  }
}

struct TracedCase {
  FaultyFiles::Call call;
  HostFailure failure;
  const char* traced;
};

// The error of a failed host call keeps the call's name, so that a report
// can be traced to the call that failed.
TEST_F(DiskFullTest, TheFailingCallReachesTheError) {
  const TracedCase cases[] = {
      {FaultyFiles::Call::CreateAt, HostFailure::NoSpace, "openat"},
      {FaultyFiles::Call::OpenAt, HostFailure::Refused, "openat"},
      {FaultyFiles::Call::SetBlocking, HostFailure::Failed, "fcntl F_SETFL"},
      {FaultyFiles::Call::ProbeLock, HostFailure::Failed, "fcntl F_OFD_GETLK"},
      {FaultyFiles::Call::ReadAt, HostFailure::Failed, "pread"},
  };
  for (const TracedCase& c : cases) {
    SCOPED_TRACE(c.traced);
    fs::remove("NEW.TRK");
    if (c.call == FaultyFiles::Call::ReadAt) WriteFile("NEW.TRK", "some bytes");
    faulty_.Fail(c.call, 1, c.failure);
    std::string traced = "nothing raised";
    try {
      faulty_files_.OpenFile("new.trk", 2, OpenMode::TextAppend);
    } catch (const RunTimeError& e) {
      traced = e.host_call();
    }
    EXPECT_EQ(traced, c.traced);
    faulty_files_.CloseAll();
  }
  faulty_files_.OpenFile("new.trk", 2, OpenMode::TextAppend);
  faulty_files_.WriteText(2, "x");
  faulty_.Fail(FaultyFiles::Call::WriteAt, 1, HostFailure::Failed);
  try {
    faulty_files_.CloseFile(2);
    ADD_FAILURE() << "the write-out did not fail";
  } catch (const RunTimeError& e) {
    EXPECT_STREQ(e.host_call(), "pwrite");
  }
  try {
    RaiseError(ErrorCode::FileNotFound);
  } catch (const RunTimeError& e) {
    EXPECT_STREQ(e.host_call(), "") << "no host call failed";
  }
}

TEST_F(FileLayerTest, ConcurrentRunsKeepEveryRecordWhole) {
  constexpr int kRuns = 8;
  constexpr int kRecords = 25;
  WriteFile("RESULTS.TXT", "");
  bool ok = testing::RunInChildren(kRuns, [&](int run) {
    PosixFiles host;
    PosixClock clock;
    RecordingOutput out;
    FileLayer files(host, clock, out, true);
    for (int r = 0; r < kRecords; ++r) {
      try {
        files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
        files.WriteText(2, "Track: ");
        files.WriteLine(2, "RUN" + std::to_string(run) + ".TRK");
        files.WriteLine(2, "record " + std::to_string(r));
        files.WriteLine(2, "");
        files.CloseAll();
      } catch (const RunTimeError& e) {
        return static_cast<int>(e.number() % 200 + 1);
      }
    }
    return 0;
  });
  EXPECT_TRUE(ok);
  std::string log = ReadFile("RESULTS.TXT");
  std::map<std::string, int> count;
  std::size_t pos = 0;
  while (pos < log.size()) {
    std::size_t end = log.find("\r\n\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "torn record at " << pos;
    std::string record = log.substr(pos, end - pos);
    ASSERT_EQ(record.rfind("Track: RUN", 0), 0u) << record;
    ++count[record];
    pos = end + 4;
  }
  EXPECT_EQ(count.size(), static_cast<std::size_t>(kRuns * kRecords));
  for (const auto& [record, n] : count) EXPECT_EQ(n, 1) << record;
}

// A disk that reports the free space given.
class FreeSpaceFiles : public FaultyFiles {
 public:
  FreeSpaceFiles(HostFiles& base, std::uint64_t free) : FaultyFiles(base), free_(free) {}
  HostStatus FreeBytes(int, std::uint64_t& bytes) override {
    bytes = free_;
    return {};
  }

 private:
  std::uint64_t free_;
};

TEST_F(FileLayerTest, TheFreeBytesLineHoldsTheFigureInFull) {
  WriteFile("a.trk", "x");
  for (const std::uint64_t free : {std::uint64_t{0}, std::uint64_t{7}, std::uint64_t{1234567890},
                                   std::numeric_limits<std::uint64_t>::max()}) {
    FreeSpaceFiles disk(posix_, free);
    FileLayer files(disk, clock_, out_, true);
    out_ = RecordingOutput();
    files.ListMatches("a.trk");
    const std::vector<std::string> lines = out_.Lines();
    ASSERT_EQ(lines.size(), 3u) << out_.text();
    EXPECT_EQ(lines[2], " " + std::to_string(free) + " Bytes free");
  }
}

// Another drive of the host, D:, rooted at a folder of the test's with its
// current directory GAMES below it; the working directory stays on C:.
class OtherDriveTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    fs::create_directories(d_root_ / "GAMES");
    fs::create_directories(d_root_ / "SUB");
    WriteFile((d_root_ / "GAMES" / "NAME.TRK").string(), "\x05");
    WriteFile((d_root_ / "GAMES" / "OTHER.TRK").string(), "\x06");
    WriteFile((d_root_ / "SUB" / "X.TRK").string(), "\x07");
    mapped_.MapDrive('D', d_root_.string() + "/", (d_root_ / "GAMES").string());
  }
  // By a layer of its own, whose first use of D: it is.
  std::string ByteOf(std::string_view name) {
    FileLayer layer(mapped_, clock_, listed_, true);
    layer.OpenFile(name, 1, OpenMode::ByteRead);
    std::string byte = " ";
    layer.ReadAt(1, 1, byte);
    layer.CloseFile(1);
    return byte;
  }

  testing::ScopedTempDir d_temp_{"dv", "/tmp"};
  fs::path d_root_ = d_temp_.path();
  FaultyFiles mapped_{posix_};
  RecordingOutput listed_;
  FileLayer layer_{mapped_, clock_, listed_, true};
};

TEST_F(OtherDriveTest, ANameOnTheDriveIsFoundFromItsCurrentDirectoryOrItsRoot) {
  WriteFile("HERE.TRK", "\x08");
  struct Case {
    const char* name;
    const char* byte;
  };
  const Case cases[] = {
      {"D:NAME.TRK", "\x05"},       {"d:other.trk", "\x06"},       {"D:\\SUB\\X.TRK", "\x07"},
      {"D:..\\SUB\\X.TRK", "\x07"}, {"D:/GAMES/NAME.TRK", "\x05"}, {"HERE.TRK", "\x08"},
      {"C:HERE.TRK", "\x08"},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteOf(c.name), c.byte) << c.name;
  // The same layer, the drive's names kept between the opens.
  for (const Case& c : cases) {
    layer_.OpenFile(c.name, 1, OpenMode::ByteRead);
    std::string byte = " ";
    layer_.ReadAt(1, 1, byte);
    layer_.CloseFile(1);
    EXPECT_EQ(byte, c.byte) << c.name;
  }
}

TEST_F(OtherDriveTest, AListingFromTheDrivesRootIsItsFirstUse) {
  layer_.ListMatches("D:\\SUB\\*.TRK");
  const std::vector<std::string> lines = listed_.Lines();
  ASSERT_EQ(lines.size(), 3u) << listed_.text();
  EXPECT_EQ(lines[0], "D:\\GAMES");
  EXPECT_EQ(lines[1], Cell("X", ".TRK", false));
}

TEST_F(OtherDriveTest, AListingOfTheDriveShowsItsCurrentDirectory) {
  layer_.ListMatches("D:*.TRK");
  std::vector<std::string> lines = listed_.Lines();
  ASSERT_EQ(lines.size(), 3u) << listed_.text();
  EXPECT_EQ(lines[0], "D:\\GAMES");
  EXPECT_TRUE(lines[1] == Cell("NAME", ".TRK", false) + Cell("OTHER", ".TRK", false) ||
              lines[1] == Cell("OTHER", ".TRK", false) + Cell("NAME", ".TRK", false))
      << lines[1];
  listed_ = RecordingOutput();
  layer_.ListMatches("D:\\");
  lines = listed_.Lines();
  ASSERT_GE(lines.size(), 2u) << listed_.text();
  EXPECT_EQ(lines[0], "D:\\GAMES");
  EXPECT_EQ(lines[1].find(".     "), std::string::npos) << "the root lists no dot entries";
  listed_ = RecordingOutput();
  layer_.ListMatches("");
  EXPECT_EQ(listed_.Lines().at(0), dos_dir_) << "the current drive is C:";
}

TEST_F(OtherDriveTest, ALetterWithoutADriveIsUnavailable) {
  for (const char* name : {"E:NAME.TRK", "E:\\NAME.TRK", "a:x", "Z:*.TRK"}) {
    EXPECT_EQ(ErrorOf([&] { layer_.OpenFile(name, 1, OpenMode::ByteRead); }), Number(ErrorCode::DeviceUnavailable))
        << name;
    EXPECT_EQ(ErrorOf([&] { layer_.ListMatches(name); }), Number(ErrorCode::DeviceUnavailable)) << name;
  }
  EXPECT_EQ(ErrorOf([&] { layer_.OpenFile("D:\\NOPE\\X.TRK", 1, OpenMode::ByteRead); }),
            Number(ErrorCode::PathNotFound));
}

// A removable drive left without its medium: nothing on it opens.
class WithoutMedium : public FaultyFiles {
 public:
  WithoutMedium(HostFiles& base, std::string root) : FaultyFiles(base), root_(std::move(root)) {}
  HostStatus OpenDir(std::string_view path, int& fd) override {
    if (path.starts_with(root_)) return {HostFailure::NotReady, "openat"};
    return FaultyFiles::OpenDir(path, fd);
  }

 private:
  std::string root_;
};

TEST_F(OtherDriveTest, ADriveWithoutItsMediumIsNotReady) {
  WithoutMedium empty(posix_, d_root_.string() + "/");
  empty.MapDrive('D', d_root_.string() + "/", (d_root_ / "GAMES").string());
  WriteFile("HERE.TRK", "\x08");
  for (const char* name : {"D:NAME.TRK", "D:\\SUB\\X.TRK"}) {
    FileLayer layer(empty, clock_, listed_, true);
    EXPECT_EQ(ErrorOf([&] { layer.OpenFile(name, 1, OpenMode::ByteRead); }), Number(ErrorCode::DiskNotReady))
        << name;
    EXPECT_EQ(ErrorOf([&] { layer.OpenFile("HERE.TRK", 1, OpenMode::ByteRead); }), 0) << "C: is ready";
    layer.CloseAll();
  }
}

}  // namespace
}  // namespace lapscope
