#include "files/dir_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
// asked in a folder of one block) told is kept by the index's rule: asked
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

// The stats that lookups spend in one directory while its stamps stand never
// pass what one read of it costs; from then on it is read once and its index
// kept. A folder of lower-case names, each found after 15 stats of the
// spellings before it, and one all-letters name, which would cost 2,048.
TEST_F(DirIndexTest, TheStatsOfADirectoryNeverPassTheCostOfOneRead) {
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%04d.trk", i);
    std::ofstream(dir_path_ / name).put('x');
  }
  std::ofstream(dir_path_ / "monzarng.trk").put('x');
  SettleDirectory();
  const std::size_t read_cost = DirIndexCache::ReadCost(st_);
  ASSERT_GT(read_cost, 64u) << "a folder of more than one block";
  DirIndexCache cache(files_, true);
  DirIndexCache::Found found;
  for (int i = 0; i < 1500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04d.TRK", i);
    ASSERT_EQ(cache.Find(dir_, name, found), HostFailure::None);
    ASSERT_TRUE(found.found) << name;
    EXPECT_LE(static_cast<std::size_t>(Probes(files_)), read_cost / 8 + 16)
        << name << ": names of few spellings stop at an eighth of a read";
  }
  ASSERT_EQ(cache.Find(dir_, "MONZARNG.TRK", found), HostFailure::None);
  EXPECT_EQ(found.host_name, "monzarng.trk");
  EXPECT_LE(static_cast<std::size_t>(Probes(files_)), read_cost);
  EXPECT_EQ(Reads(), 1) << "read once, its index kept";
}

// The program's own change of a directory (the log created) ends what was
// learnt of it, not how often it is asked: a directory asked often enough
// to be read is read again at once, not after its stats again.
TEST_F(DirIndexTest, TheProgramsOwnChangeKeepsTheDemandOfItsDirectory) {
  for (int i = 0; i < 1500; ++i) std::ofstream(dir_path_ / ("t" + std::to_string(i) + ".trk")).put('x');
  SettleDirectory();
  DirIndexCache cache(files_, true);
  DirIndexCache::Found found;
  for (int i = 0; Reads() == 0; ++i) {
    ASSERT_LT(i, 1500);
    ASSERT_EQ(cache.Find(dir_, "T" + std::to_string(i) + ".TRK", found), HostFailure::None);
  }
  ASSERT_EQ(files_.CreateAt(dir_, "RESULTS.TXT"), HostFailure::None);
  cache.OwnChange(dir_);
  HostStat st;
  ASSERT_EQ(posix_.Stat(dir_, st), HostFailure::None);
  files_.now = {std::max(st.mtime, st.ctime).sec + 5, 0};
  const int asked = Probes(files_);
  ASSERT_EQ(cache.Find(dir_, "T7.TRK", found), HostFailure::None);
  EXPECT_EQ(found.host_name, "t7.trk");
  EXPECT_EQ(Reads(), 2);
  EXPECT_LE(Probes(files_) - asked, 1) << "the all-upper spelling alone, then the read";
}

// A name whose spellings cost more than a read is not asked so: the
// directory is read at once.
TEST_F(DirIndexTest, ANameOfMoreSpellingsThanAReadCostsIsFoundByARead) {
  for (int i = 0; i < 300; ++i) std::ofstream(dir_path_ / ("t" + std::to_string(i) + ".trk")).put('x');
  std::ofstream(dir_path_ / "monzarng.trk").put('x');
  SettleDirectory();
  ASSERT_LT(DirIndexCache::ReadCost(st_), 2048u);
  DirIndexCache cache(files_, true);
  DirIndexCache::Found found;
  ASSERT_EQ(cache.Find(dir_, "MONZARNG.TRK", found), HostFailure::None);
  EXPECT_EQ(found.host_name, "monzarng.trk");
  EXPECT_LE(Probes(files_), 2) << "the all-upper spelling and its confirmation at most";
  EXPECT_EQ(Reads(), 1);
}

// Within the tick of a change nothing is kept: each lookup takes the cheaper
// way on its own, so that a name of few spellings is still asked by them.
TEST_F(DirIndexTest, WithinTheTickOfAChangeEachLookupTakesTheCheaperWay) {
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

}  // namespace
}  // namespace lapscope
