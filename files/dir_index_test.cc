#include "files/dir_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/posix/posix_files.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// Stamps settle once the clock that stamps files has passed them by a step
// of their granularity, which the stamps themselves show.
TEST(StampsSettledTest, OnceTheClockPassesTheLastStampByAStep) {
  struct Case {
    HostTime mtime, ctime, at;
    bool settled;
  };
  const Case cases[] = {
      {{100, 123'456'789}, {100, 123'456'789}, {100, 123'456'789}, false},  // the change's own tick
      {{100, 123'456'789}, {100, 123'456'789}, {100, 123'456'790}, true},   // the next tick
      {{100, 123'456'789}, {100, 200'000'000}, {100, 150'000'000}, false},  // the later of the two counts
      {{100, 120'000'000}, {100, 120'000'000}, {100, 129'999'999}, false},  // exFAT's 10 ms
      {{100, 120'000'000}, {100, 120'000'000}, {100, 130'000'000}, true},
      {{100, 0}, {100, 0}, {101, 999'999'999}, false},  // FAT's two seconds
      {{100, 0}, {100, 0}, {102, 0}, true},
      {{100, 0}, {100, 5}, {100, 6}, true},  // one fraction shows a fine clock
  };
  for (const Case& c : cases) {
    HostStat st;
    st.mtime = c.mtime;
    st.ctime = c.ctime;
    EXPECT_EQ(StampsSettled(st, c.at), c.settled)
        << c.mtime.sec << "." << c.mtime.nsec << " / " << c.ctime.sec << "." << c.ctime.nsec << " at "
        << c.at.sec << "." << c.at.nsec;
  }
}

class DirIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_path_.empty());
    std::ofstream(dir_path_ / "track.trk").put('x');
    std::ofstream(dir_path_ / "TRACK.TRK").put('x');
    ASSERT_EQ(posix_.OpenDir(dir_path_.string(), dir_), HostFailure::None);
    ASSERT_EQ(posix_.Stat(dir_, st_), HostFailure::None);
  }
  void TearDown() override { posix_.Close(dir_); }
  int Reads() const { return files_.Count(FaultyFiles::Call::ReadDir); }
  // Stamped well before any change a test makes, so that the change's stamp
  // differs even on a file system with whole-second stamps; the clock well
  // past it.
  void SettleDirectory() {
    testing::SetBack(dir_path_);
    ASSERT_EQ(posix_.Stat(dir_, st_), HostFailure::None);
    files_.now = {std::max(st_.mtime.sec, st_.ctime.sec) + 5, 0};
  }

  // Each test apart: the suite runs its tests side by side.
  testing::ScopedTempDir temp_{"dir_index_test_"};
  fs::path dir_path_ = temp_.path();
  PosixFiles posix_;
  FaultyFiles files_{posix_};  // on a clock that the test sets
  int dir_ = -1;
  HostStat st_;
};

TEST_F(DirIndexTest, AnUnchangedDirectoryIsReadOnce) {
  files_.now = {st_.mtime.sec + 5, 0};
  DirIndexCache cache(files_, true);
  const DirIndex* index = nullptr;
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  EXPECT_EQ(Reads(), 1);
  ASSERT_NE(index->FindDos("TRACK.TRK"), nullptr);
  EXPECT_EQ(index->FindDos("TRACK.TRK")->host_name, "TRACK.TRK");
  EXPECT_EQ(index->FindDos("TRACK~1.TRK")->host_name, "track.trk");
  EXPECT_EQ(index->FindHost("track.trk")->dos_name, "TRACK~1.TRK");
}

TEST_F(DirIndexTest, AnIndexBuiltWithinATickOfTheLastChangeIsReadAgain) {
  files_.now = st_.mtime;  // the read happens in the tick of the last change
  DirIndexCache cache(files_, true);
  const DirIndex* index = nullptr;
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  files_.now = {st_.mtime.sec + 5, 0};
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  EXPECT_EQ(Reads(), 2);
}

TEST_F(DirIndexTest, AChangeWithinTheTickOfTheLastIsSeen) {
  files_.now = st_.mtime;
  DirIndexCache cache(files_, true);
  const DirIndex* index = nullptr;
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);  // read again: nothing new
  EXPECT_EQ(index->FindDos("NEW.TRK"), nullptr);
  std::ofstream(dir_path_ / "new.trk").put('x');
  std::ofstream(dir_path_ / "Track.trk").put('x');  // shifts the alias of track.trk
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  EXPECT_EQ(Reads(), 3);
  ASSERT_NE(index->FindDos("NEW.TRK"), nullptr);
  EXPECT_EQ(index->FindHost("Track.trk")->dos_name, "TRACK~1.TRK");
  EXPECT_EQ(index->FindHost("track.trk")->dos_name, "TRACK~2.TRK");
}

TEST_F(DirIndexTest, AChangeIsSeen) {
  SettleDirectory();
  DirIndexCache cache(files_, true);
  const DirIndex* index = nullptr;
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  std::ofstream(dir_path_ / "new.trk").put('x');
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  EXPECT_NE(index->FindDos("NEW.TRK"), nullptr);
}

int Probes(const FaultyFiles& files) { return files.Count(FaultyFiles::Call::EntryAt); }

// Looks a name that is nobody's up twice; the stats of spellings that the
// second lookup made.
int ProbesOfALookupPair(DirIndexCache& cache, FaultyFiles& files, int dir) {
  DirIndexCache::Found found;
  EXPECT_EQ(cache.Find(dir, "N1.TK", found), HostFailure::None);
  EXPECT_FALSE(found.found);
  const int asked = Probes(files);
  EXPECT_EQ(cache.Find(dir, "N1.TK", found), HostFailure::None);
  return Probes(files) - asked;
}

// What the spellings of a name (here of three letters, few enough to be
// asked) told is kept by the index's rule: asked
// within the tick of the directory's last change, it is asked again, so that
// a change in that same tick, which leaves the stamps as they were, is seen.
TEST_F(DirIndexTest, AProbeAskedWithinATickOfTheLastChangeIsAskedAgain) {
  files_.now = st_.mtime;
  DirIndexCache cache(files_, true);
  EXPECT_GT(ProbesOfALookupPair(cache, files_, dir_), 0);
  DirIndexCache::Found found;
  std::ofstream(dir_path_ / "N1.TK").put('x');
  ASSERT_EQ(cache.Find(dir_, "N1.TK", found), HostFailure::None);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(Reads(), 0);
}

TEST_F(DirIndexTest, ASettledProbeIsKeptUntilTheDirectoryChanges) {
  SettleDirectory();
  DirIndexCache cache(files_, true);
  EXPECT_EQ(ProbesOfALookupPair(cache, files_, dir_), 0);
  DirIndexCache::Found found;
  std::ofstream(dir_path_ / "n1.tk").put('x');
  ASSERT_EQ(cache.Find(dir_, "N1.TK", found), HostFailure::None);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.host_name, "n1.tk");
  // A name that sorts before takes the DOS name over.
  ASSERT_EQ(posix_.Stat(dir_, st_), HostFailure::None);
  files_.now = {std::max(st_.mtime.sec, st_.ctime.sec) + 5, 0};
  std::ofstream(dir_path_ / "N1.tk").put('x');
  ASSERT_EQ(cache.Find(dir_, "N1.TK", found), HostFailure::None);
  EXPECT_EQ(found.host_name, "N1.tk");
  EXPECT_EQ(Reads(), 0);
}

}  // namespace
}  // namespace lapscope

namespace lapscope {
namespace {

// The way to a plain name's owner, by the number of its spellings alone,
// whatever the size of the folder: at most 64 (six letters) by a stat of
// each up to the owner, more by one read of the folder, its all-upper
// spelling asked first.
TEST_F(DirIndexTest, APlainNameOfFewSpellingsIsFoundByStatsAnyOtherByARead) {
  for (int i = 0; i < 1500; ++i) std::ofstream(dir_path_ / ("t" + std::to_string(i) + ".trk")).put('x');
  for (const char* name : {"abcd.ef", "abcd.efg", "monzarng.trk", "MYTRACK.TRK"}) {
    std::ofstream(dir_path_ / name).put('x');
  }
  SettleDirectory();
  struct Case {
    const char* typed;
    const char* owner;  // "": nobody's
    int probes;         // the stats of its spellings
    int reads;
  };
  const Case cases[] = {
      {"T7.TRK", "t7.trk", 16, 0},             // the last of 16 spellings
      {"ABCD.EF", "abcd.ef", 64, 0},           // the last of 64
      {"NONE.EF", "", 64, 0},                  // 64 missing spellings: nobody's
      {"ABCD.EFG", "abcd.efg", 1, 1},          // 128: the all-upper one, then the read
      {"MONZARNG.TRK", "monzarng.trk", 1, 1},  // 2,048
      {"MYTRACK.TRK", "MYTRACK.TRK", 2, 0},    // the all-upper one found, confirmed by another
  };
  for (const Case& c : cases) {
    DirIndexCache cache(files_, true);
    const int probes = Probes(files_);
    const int reads = Reads();
    DirIndexCache::Found found;
    ASSERT_EQ(cache.Find(dir_, c.typed, found), HostFailure::None) << c.typed;
    EXPECT_EQ(found.host_name, c.owner) << c.typed;
    EXPECT_EQ(Probes(files_) - probes, c.probes) << c.typed;
    EXPECT_EQ(Reads() - reads, c.reads) << c.typed;
  }
}

// A folder read once for a name of many spellings keeps its index while its
// stamps stand: every later name is found in it.
TEST_F(DirIndexTest, TheIndexOfAReadServesEveryLaterLookup) {
  for (int i = 0; i < 1500; ++i) std::ofstream(dir_path_ / ("t" + std::to_string(i) + ".trk")).put('x');
  std::ofstream(dir_path_ / "monzarng.trk").put('x');
  SettleDirectory();
  DirIndexCache cache(files_, true);
  DirIndexCache::Found found;
  ASSERT_EQ(cache.Find(dir_, "MONZARNG.TRK", found), HostFailure::None);
  EXPECT_EQ(found.host_name, "monzarng.trk");
  const int asked = Probes(files_);
  for (int i = 0; i < 1500; i += 7) {
    ASSERT_EQ(cache.Find(dir_, "T" + std::to_string(i) + ".TRK", found), HostFailure::None);
    EXPECT_EQ(found.host_name, "t" + std::to_string(i) + ".trk");
  }
  EXPECT_EQ(Probes(files_), asked);
  EXPECT_EQ(Reads(), 1);
}

// Within the tick of a change nothing is kept: each lookup of a name of few
// spellings asks them again, and no read is made for it.
TEST_F(DirIndexTest, WithinTheTickOfAChangeANameOfFewSpellingsIsAskedEachTime) {
  for (int i = 0; i < 1500; ++i) std::ofstream(dir_path_ / ("t" + std::to_string(i) + ".trk")).put('x');
  ASSERT_EQ(posix_.Stat(dir_, st_), HostFailure::None);
  files_.now = std::max(st_.mtime, st_.ctime);
  DirIndexCache cache(files_, true);
  DirIndexCache::Found found;
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(cache.Find(dir_, "T7.TRK", found), HostFailure::None);
    EXPECT_EQ(found.host_name, "t7.trk");
  }
  EXPECT_EQ(Reads(), 0);
  EXPECT_EQ(Probes(files_), 200 * 16) << "the 16 spellings of T7.TRK each time";
}

// A host whose file system keeps short names for some entries, as FAT and
// NTFS do: its reads give them beside the entries.
class ShortNamesFiles : public FaultyFiles {
 public:
  ShortNamesFiles(HostFiles& base, std::map<std::string, std::string> kept)
      : FaultyFiles(base), kept_(std::move(kept)) {}
  HostStatus ReadDir(int dir, std::vector<HostDirEntry>& entries,
                     std::vector<HostShortName>& short_names) override {
    HostStatus r = FaultyFiles::ReadDir(dir, entries, short_names);
    for (std::size_t i = 0; r.ok() && i < entries.size(); ++i) {
      if (auto it = kept_.find(entries[i].name); it != kept_.end())
        short_names.push_back({static_cast<std::uint32_t>(i), it->second});
    }
    return r;
  }

 private:
  std::map<std::string, std::string> kept_;
};

// The short names that the host keeps, given apart from the entries, reach
// the index through every layer that forwards the read: an entry whose own
// name is none is known by its kept one, and the aliases are numbered past it.
TEST_F(DirIndexTest, AShortNameTheHostKeepsIsTheEntrysDosName) {
  std::ofstream(dir_path_ / "my track.trk").put('x');
  std::ofstream(dir_path_ / "my trackbis.trk").put('x');
  std::ofstream(dir_path_ / "A long name.trk").put('x');
  ShortNamesFiles keeping(posix_, {{"my track.trk", "MYTRAC~1.TRK"}, {"A long name.trk", "A_LO~RCW.TRK"}});
  FaultyFiles outer(static_cast<HostFiles&>(keeping));  // forwarding to it, not a copy of it
  DirIndexCache cache(outer, true);
  const DirIndex* index = nullptr;
  ASSERT_EQ(cache.Get(dir_, index), HostFailure::None);
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"my track.trk", "MYTRAC~1.TRK"},    {"my trackbis.trk", "MYTRAC~2.TRK"},
      {"A long name.trk", "A_LO~RCW.TRK"}, {"TRACK.TRK", "TRACK.TRK"},
      {"track.trk", "TRACK~1.TRK"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(index->FindHost(c.host), nullptr) << c.host;
    EXPECT_EQ(index->FindHost(c.host)->dos_name, c.dos) << c.host;
    ASSERT_NE(index->FindDos(c.dos), nullptr) << c.dos;
    EXPECT_EQ(index->FindDos(c.dos)->host_name, c.host) << c.dos;
  }
}

// Each short name goes with the entry at its place in the read, wherever
// that is among the others; a place past the entries is no one's.
TEST(DirIndexShortNamesTest, EachShortNameGoesWithTheEntryAtItsPlace) {
  std::vector<HostDirEntry> entries = {
      {".", HostFileType::Directory}, {"..", HostFileType::Directory}, {"one long.trk"}, {"two long.trk"}};
  const DirIndex index(entries, true, {{3, "TWOLON~7.TRK"}, {9, "NOBODY.TRK"}});
  EXPECT_EQ(index.FindHost("one long.trk")->dos_name, "ONELON~1.TRK");
  EXPECT_EQ(index.FindHost("two long.trk")->dos_name, "TWOLON~7.TRK");
  EXPECT_EQ(index.FindDos("NOBODY.TRK"), nullptr);
}

}  // namespace
}  // namespace lapscope
