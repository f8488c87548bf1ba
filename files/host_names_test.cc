// The invariants of the DOS names of host directories, against real
// folders: when the working directory's walk is kept, when an index is
// trusted, and what bounds what is kept.

#include "files/host_names.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/posix/posix_files.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class HostNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    saved_ = fs::current_path();
    // Ahead of every stamp: what is read has settled, unless a test sets
    // the clock at a stamp.
    files_.ahead_seconds = 5;
  }
  void TearDown() override { fs::current_path(saved_); }

  testing::ScopedTempDir temp_{"hn"};
  fs::path dir_ = temp_.path();
  fs::path saved_;
  PosixFiles posix_;
  FaultyFiles files_{posix_};
};

TEST_F(HostNamesTest, TheWalkIsKeptWhileTheDirectoriesOnTheWayStand) {
  fs::create_directories(dir_ / "tracks" / "old");
  fs::current_path(dir_ / "tracks" / "old");
  testing::SetBack(dir_);
  testing::SetBack(dir_ / "tracks");
  HostNames names(files_, true);
  const std::vector<HostStat> above = testing::StampsDownTo(dir_.string());
  names.TakeWorkingDirectory();
  ASSERT_TRUE(names.CurrentDirectory());
  const std::string form = *names.CurrentDirectory();
  EXPECT_TRUE(form.ends_with("\\TRACKS\\OLD")) << form;
  const int walks = files_.Count(FaultyFiles::Call::GetCwd);
  names.TakeWorkingDirectory();
  names.TakeWorkingDirectory();
  EXPECT_EQ(*names.CurrentDirectory(), form);
  if (testing::SameStamps(above, testing::StampsDownTo(dir_.string()))) {
    EXPECT_EQ(files_.Count(FaultyFiles::Call::GetCwd), walks);
  }
  // A rename of a directory on the way is seen at once.
  fs::rename(dir_ / "tracks", dir_ / "pits");
  names.TakeWorkingDirectory();
  EXPECT_EQ(*names.CurrentDirectory(), form.substr(0, form.size() - 11) + "\\PITS\\OLD");
}

TEST_F(HostNamesTest, AWalkWithinATickOfAChangeOnTheWayIsNotKept) {
  fs::create_directories(dir_ / "tracks");
  fs::current_path(dir_ / "tracks");
  HostStat st;
  ASSERT_EQ(posix_.StatPath(dir_.string(), st), HostFailure::None);
  files_.now = std::max(st.mtime, st.ctime);  // the walk is made in the tick of dir_'s change
  HostNames names(files_, true);
  names.TakeWorkingDirectory();
  const int walks = files_.Count(FaultyFiles::Call::GetCwd);
  names.TakeWorkingDirectory();
  EXPECT_EQ(files_.Count(FaultyFiles::Call::GetCwd), walks + 1);
}

// The working directory is its own descriptor: a rename of it leaves the
// descriptor on it.
TEST_F(HostNamesTest, TheWorkingDirectoryIsKeptByItsOwnDescriptor) {
  fs::create_directories(dir_ / "tracks");
  fs::current_path(dir_ / "tracks");
  HostNames names(files_, true);
  names.TakeWorkingDirectory();
  int fd = -1;
  ASSERT_EQ(names.CurrentDescriptor(fd), HostFailure::None);
  HostStat before;
  ASSERT_EQ(posix_.Stat(fd, before), HostFailure::None);
  fs::rename(dir_ / "tracks", dir_ / "pits");
  names.TakeWorkingDirectory();
  int again = -1;
  ASSERT_EQ(names.CurrentDescriptor(again), HostFailure::None);
  HostStat after;
  ASSERT_EQ(posix_.Stat(again, after), HostFailure::None);
  EXPECT_EQ(after.ino, before.ino);
  EXPECT_TRUE(names.CurrentDirectory()->ends_with("\\PITS"));
}

// However deep the working directory, the walk keeps at most
// kMaxKeptAncestors descriptors, and the deeper directories on the way are
// still watched (by path).
TEST_F(HostNamesTest, TheKeptDescriptorsAreBounded) {
  // Below /tmp rather than $TMPDIR, whatever the caller's: 22 more levels
  // must still fit in the 64 characters of a DOS current directory, or C:
  // would be rooted at the working directory.
  testing::ScopedTempDir temp("hn", "/tmp");
  ASSERT_FALSE(temp.path().empty());
  fs::path deep = temp.path();
  for (int i = 0; i < 22; ++i) deep /= "a";
  fs::create_directories(deep);
  fs::current_path(deep);
  for (fs::path p = deep.parent_path(); p != temp.path().parent_path(); p = p.parent_path())
    testing::SetBack(p);
  const int before = OpenDescriptors();
  HostNames names(files_, true);
  names.TakeWorkingDirectory();
  ASSERT_TRUE(names.CurrentDirectory());
  ASSERT_TRUE(names.CurrentDirectory()->ends_with("\\A\\A\\A")) << *names.CurrentDirectory();
  EXPECT_LE(OpenDescriptors() - before, static_cast<int>(HostNames::kMaxKeptAncestors));
  // A change deep on the way, past the kept descriptors, is seen.
  fs::create_directory(deep.parent_path() / "A");
  names.TakeWorkingDirectory();
  EXPECT_TRUE(names.CurrentDirectory()->ends_with("\\A\\A~1")) << *names.CurrentDirectory();
}

// Past the longest DOS form C: is rooted at the working directory; the walk
// still stands while nothing on the way changed, and a move of the working
// directory out of the depths is seen at once.
TEST_F(HostNamesTest, AWalkPastTheLongestDosFormStandsAndSeesAMoveOut) {
  const fs::path deep = dir_ / "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg";
  fs::create_directories(deep);
  fs::current_path(deep);
  for (fs::path p = deep.parent_path(); p != dir_.parent_path(); p = p.parent_path()) testing::SetBack(p);
  HostNames names(files_, true);
  const std::vector<HostStat> above = testing::StampsDownTo(dir_.string());
  names.TakeWorkingDirectory();
  ASSERT_TRUE(names.CurrentDirectory());
  EXPECT_EQ(*names.CurrentDirectory(), "\\");
  EXPECT_EQ(names.Root(), deep.string());
  const int walks = files_.Count(FaultyFiles::Call::GetCwd);
  names.TakeWorkingDirectory();
  EXPECT_EQ(*names.CurrentDirectory(), "\\");
  if (testing::SameStamps(above, testing::StampsDownTo(dir_.string()))) {
    EXPECT_EQ(files_.Count(FaultyFiles::Call::GetCwd), walks);
  }
  fs::rename(deep, dir_ / "short");
  names.TakeWorkingDirectory();
  EXPECT_TRUE(names.CurrentDirectory()->ends_with("\\SHORT")) << *names.CurrentDirectory();
  EXPECT_EQ(names.Root(), "/");
}

// Indices are kept for at most kMaxCached directories, the least recently
// used going first; an unchanged directory's index is read once.
TEST_F(HostNamesTest, IndicesAreKeptForABoundedNumberOfDirectories) {
  const std::size_t count = DirIndexCache::kMaxCached + 1;
  std::vector<int> fds;
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path sub = dir_ / ("d" + std::to_string(i));
    fs::create_directory(sub);
    testing::SetBack(sub);
    int fd = -1;
    ASSERT_EQ(posix_.OpenDir(sub.string(), fd), HostFailure::None);
    fds.push_back(fd);
  }
  HostNames names(files_, true);
  const DirIndex* index = nullptr;
  for (int fd : fds) ASSERT_EQ(names.Get(fd, index), HostFailure::None);
  EXPECT_EQ(names.reads(), count);
  ASSERT_EQ(names.Get(fds.back(), index), HostFailure::None);
  EXPECT_EQ(names.reads(), count) << "an unchanged directory is read once";
  ASSERT_EQ(names.Get(fds.front(), index), HostFailure::None);
  EXPECT_EQ(names.reads(), count + 1) << "the least recently used index went first";
  for (int fd : fds) posix_.Close(fd);
}

}  // namespace
}  // namespace lapscope
