#include "files/spellings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/dir_index.h"
#include "host/posix/posix_files.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

TEST(Spellings, ComeInByteOrderFromAllUpperToAllLower) {
  const Spellings s("t1.Rk");
  ASSERT_EQ(s.Count(), 8u);
  std::vector<std::string> all;
  for (std::size_t i = 0; i < s.Count(); ++i) all.push_back(s.At(i));
  EXPECT_EQ(all.front(), "T1.RK");
  EXPECT_EQ(all.back(), "t1.rk");
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (std::size_t i = 0; i < s.Count(); ++i) EXPECT_EQ(s.IndexOf(all[i]), i) << all[i];
  EXPECT_EQ(s.IndexOf("T2.RK"), s.Count());
  EXPECT_EQ(s.IndexOf("T1.RKX"), s.Count());
  EXPECT_EQ(Spellings("12345.678").Count(), 1u);
}

TEST(Spellings, OnlyPlainAsciiNamesAreProbed) {
  const struct {
    const char* name;
    bool probeable;
  } cases[] = {
      {"TRACK.TRK", true}, {"12345.678", true}, {"A-B_C!", true}, {"MYLONG~1.TRK", false},
      {"\x82.TRK", false}, {"A`B", false},      {"\x7f", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Spellings::Probeable(c.name), c.probeable) << c.name;
}

// The host as a file system that folds case as Unicode does: a name finds
// the entry that equals it but for the case of a to z, and the long s (ſ)
// folds to s.
class FoldingFiles : public FaultyFiles {
 public:
  FoldingFiles(HostFiles& base, fs::path dir) : FaultyFiles(base), dir_(std::move(dir)) {}
  HostStatus EntryAt(int dir, std::string_view name, HostStat& st) override {
    if (!folding) return FaultyFiles::EntryAt(dir, name, st);
    const std::string wanted = Folded(name);
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string host = e.path().filename().string();
      const std::string folded = Folded(host);
      if (folded.size() == wanted.size() &&
          std::equal(folded.begin(), folded.end(), wanted.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
          })) {
        return FaultyFiles::EntryAt(dir, host, st);
      }
    }
    return {HostFailure::Missing, "fstatat"};
  }

  bool folding = true;

 private:
  static std::string Folded(std::string_view name) {
    std::string folded(name);
    for (std::size_t at; (at = folded.find("\xc5\xbf")) != std::string::npos;) folded.replace(at, 2, "s");
    return folded;
  }
  fs::path dir_;
};

// A directory that may be searched but not read, as another user sees a
// folder of mode 711.
class UnreadableFiles : public FaultyFiles {
 public:
  using FaultyFiles::FaultyFiles;
  HostStatus ReadDir(int, std::vector<HostDirEntry>&, std::vector<HostShortName>&) override {
    return {HostFailure::Refused, "open O_RDONLY"};
  }
};

class TwoWaysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_path_.empty()); }
  void TearDown() override {
    if (dir_ >= 0) posix_.Close(dir_);
  }
  void File(const std::string& name) { std::ofstream(dir_path_ / name).put('x'); }
  void Open() { ASSERT_EQ(posix_.OpenDir(dir_path_.string(), dir_), HostFailure::None); }

  // Every DOS name of the full index and a few that are nobody's, looked up
  // through a cache that has no index at hand, must find what the index
  // finds; every host name must get the DOS name the index gives it, or,
  // where the directory cannot be read, none at all.
  void ExpectTheIndexsNames(HostFiles& files, bool readable) {
    DirIndexCache full(posix_, false);
    const DirIndex* index = nullptr;
    ASSERT_EQ(full.Get(dir_, index), HostFailure::None);
    std::vector<std::string> wanted = {"NOBODY.TRK", "T", "TRACK.TRX", "K.TRK", "S.TRK"};
    for (const DirEntry& e : index->entries()) {
      if (!e.dot_entry && !e.dos_name.empty()) wanted.push_back(e.dos_name);
    }
    for (const std::string& dos : wanted) {
      DirIndexCache probing(files, false);
      DirIndexCache::Found found;
      const HostStatus status = probing.Find(dir_, dos, found);
      // An alias is only in the index: where it cannot be read, the refusal.
      if (!readable && !Spellings::Probeable(dos)) {
        EXPECT_EQ(status, HostFailure::Refused) << dos;
        continue;
      }
      ASSERT_EQ(status, HostFailure::None) << dos;
      const DirEntry* expected = index->FindDos(dos);
      ASSERT_EQ(found.found, expected != nullptr) << dos;
      if (expected != nullptr) {
        HostStat a;
        HostStat b;
        ASSERT_EQ(files.EntryAt(dir_, found.host_name, a), HostFailure::None) << dos;
        ASSERT_EQ(posix_.EntryAt(dir_, expected->host_name, b), HostFailure::None) << dos;
        EXPECT_EQ(a.ino, b.ino) << dos << ": " << found.host_name << " for " << expected->host_name;
      }
    }
    for (const DirEntry& e : index->entries()) {
      if (e.dot_entry) continue;
      DirIndexCache probing(files, false);
      std::string dos;
      ASSERT_EQ(probing.DosNameOf(dir_, e.host_name, dos), HostFailure::None) << e.host_name;
      if (readable || !dos.empty()) {
        EXPECT_EQ(dos, e.dos_name) << e.host_name;
      }
      if (!readable && Spellings::Probeable(e.dos_name) && e.dos_name.size() == e.host_name.size() &&
          dos.empty()) {
        // Unread, an own short name is still known unless an earlier spelling keeps it.
        EXPECT_NE(Spellings(e.dos_name).IndexOf(e.host_name), 0u) << e.host_name;
      }
    }
  }

  void Hostile() {
    for (const char* name :
         {"TRACK.TRK", "track.trk", "Track.Trk", "a b.trk", "LONGNAMEFILE.TRK", "T~1.TRK", "x", "X",
          ".hidden", "\xc3\xa9.trk", "\x1b[31m", "12345.678", "ab`c", "t0.trk", "T0.TRK.", "rEsUlTs.TxT"}) {
      File(name);
    }
    fs::create_hard_link(dir_path_ / "TRACK.TRK", dir_path_ / "TRACK.trk");
    fs::create_hard_link(dir_path_ / "x", dir_path_ / "HL");
    fs::create_hard_link(dir_path_ / "x", dir_path_ / "hl");
    fs::create_symlink("nowhere", dir_path_ / "LINK.TRK");
    fs::create_directory(dir_path_ / "SUB");
    fs::create_directory(dir_path_ / "sub");
  }

  testing::ScopedTempDir temp_{"spellings_test_"};
  fs::path dir_path_ = temp_.path();
  PosixFiles posix_;
  int dir_ = -1;
};

TEST_F(TwoWaysTest, StatsOfSpellingsFindWhatTheIndexFindsInAHostileFolder) {
  Hostile();
  Open();
  ExpectTheIndexsNames(posix_, true);
}

TEST_F(TwoWaysTest, AFileSystemThatFoldsCaseGetsTheIndexsNames) {
  // Only names that differ in more than case can live side by side there.
  // The long s has no code page 437 glyph: its entry has an alias, and
  // S.TRK, which finds it there, is nobody's DOS name.
  for (const char* name :
       {"Track.trk", "a b.trk", "LONGNAMEFILE.TRK", "x", "t0.trk", "K.TRK", "12345.678", "\xc5\xbf.TRK"}) {
    File(name);
  }
  fs::create_hard_link(dir_path_ / "x", dir_path_ / "HL");
  Open();
  FoldingFiles folding(posix_, dir_path_);
  ExpectTheIndexsNames(folding, true);
}

TEST_F(TwoWaysTest, AFolderThatMayBeSearchedButNotReadStillNamesPlainNames) {
  Hostile();
  Open();
  UnreadableFiles unreadable(posix_);
  ExpectTheIndexsNames(unreadable, false);
}

TEST_F(TwoWaysTest, AnUpperCaseNameInALargeFolderIsFoundWithoutAReadOfIt) {
  for (int i = 0; i < 2000; ++i) File("T" + std::to_string(i) + ".TRK");
  File("t5.trk");
  Open();
  DirIndexCache cache(posix_, false);
  // A missing name of 64 spellings, the most that are asked.
  for (const char* name : {"T17.TRK", "T1999.TRK", "T5.TRK", "NOPE.TK"}) {
    DirIndexCache::Found found;
    ASSERT_EQ(cache.Find(dir_, name, found), HostFailure::None);
    EXPECT_EQ(found.found, std::string(name) != "NOPE.TK") << name;
    if (found.found) {
      EXPECT_EQ(found.host_name, name);
    }
  }
  EXPECT_EQ(cache.reads(), 0u);
}

int EntryStats(const FaultyFiles& files) { return files.Count(FaultyFiles::Call::EntryAt); }

// A spelling found at once is confirmed by a stat of another, every time:
// a folder that folds case finds every spelling, and whether it does is not
// kept, so that a folder that folds by its next lookup gets the index's
// names.
TEST_F(TwoWaysTest, ASpellingFoundAtOnceIsConfirmedEveryTime) {
  for (const char* name : {"T1.TRK", "T2.TRK", "T3.TRK"}) File(name);
  testing::SetBack(dir_path_);
  Open();
  FoldingFiles files(posix_, dir_path_);  // on a clock that the test sets
  files.folding = false;
  HostStat st;
  ASSERT_EQ(posix_.Stat(dir_, st), HostFailure::None);
  files.now = {std::max(st.mtime.sec, st.ctime.sec) + 5, 0};
  DirIndexCache cache(files, false);
  DirIndexCache::Found found;
  for (const char* name : {"T1.TRK", "T2.TRK"}) {
    const int before = EntryStats(files);
    ASSERT_EQ(cache.Find(dir_, name, found), HostFailure::None);
    EXPECT_EQ(found.host_name, name);
    EXPECT_EQ(EntryStats(files) - before, 2) << name << ": the spelling and the one that confirms it";
  }

  // The folder now folds case: S.TRK finds the entry of the long s, whose
  // DOS name is an alias.
  File("\xc5\xbf.TRK");
  files.folding = true;
  const int before = EntryStats(files);
  ASSERT_EQ(cache.Find(dir_, "S.TRK", found), HostFailure::None);
  EXPECT_FALSE(found.found) << found.host_name;
  EXPECT_EQ(EntryStats(files) - before, 2);
  EXPECT_EQ(cache.reads(), 1u);
}

}  // namespace
}  // namespace lapscope
