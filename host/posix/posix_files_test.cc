// What the file layer relies on from PosixFiles, against a real temporary
// directory.

#include "host/posix/posix_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

// Members are built in the order declared, so temp_ has to stand before root_, which takes its
// path from it. TearDown closes dir_ while the directory's owner is still alive.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    // A fatal failure here makes googletest skip the test body, so the tests may use dir_
    // unchecked. The HostStatus a call returns is compared directly with the HostFailure expected.
    ASSERT_EQ(files_.OpenDir(root_.string(), dir_), HostFailure::None);
  }
  void TearDown() override { files_.Close(dir_); }
  testing::ScopedTempDir temp_{"posix_files_"};
  fs::path root_ = temp_.path();
  PosixFiles files_;
  int dir_ = -1;
};

TEST_F(PosixFilesTest, CreateOpenWriteRead) {
  EXPECT_EQ(files_.CreateAt(dir_, "a.trk"), HostFailure::None);
  // Creating a name that exists is a failure of its own kind, so a caller can tell a new file from
  // one already there.
  EXPECT_EQ(files_.CreateAt(dir_, "a.trk"), HostFailure::Exists);
  int fd = -1;
  ASSERT_EQ(files_.OpenAt(dir_, "a.trk", HostAccess::ReadWrite, fd), HostFailure::None);
  EXPECT_EQ(files_.SetBlocking(fd), HostFailure::None);
  std::size_t put = 0;
  // Writing 3 bytes at offset 3 of an empty file leaves a gap at 0 to 2 that reads as zeros, and
  // the file is 6 bytes long.
  EXPECT_EQ(files_.WriteAt(fd, 3, "xyz", 3, put), HostFailure::None);
  EXPECT_EQ(put, 3u);
  char buf[8] = {};
  std::size_t got = 0;
  EXPECT_EQ(files_.ReadAt(fd, 0, buf, sizeof buf, got), HostFailure::None);
  // The length 6 is given because a string built from the literal alone would end at its first
  // zero byte. The buffer holds 8, so this is also a short read that counts as success.
  EXPECT_EQ(std::string(buf, got), std::string("\0\0\0xyz", 6));
  // A read that starts past the end is no failure either: it succeeds with got at 0.
  EXPECT_EQ(files_.ReadAt(fd, 100, buf, sizeof buf, got), HostFailure::None);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files_.Truncate(fd, 2), HostFailure::None);
  HostStat st;
  EXPECT_EQ(files_.Stat(fd, st), HostFailure::None);
  EXPECT_EQ(st.size, 2);
  EXPECT_EQ(st.type, HostFileType::Regular);
  EXPECT_EQ(files_.Close(fd), HostFailure::None);
}

TEST_F(PosixFilesTest, Refusals) {
  int fd = -1;
  EXPECT_EQ(files_.OpenAt(dir_, "missing", HostAccess::Read, fd), HostFailure::Missing);
  EXPECT_EQ(files_.CreateAt(dir_, "a"), HostFailure::None);
  // A regular file opened as a directory fails with ENOTDIR, which falls in the same kind as a
  // directory that is not there.
  EXPECT_EQ(files_.OpenDirAt(dir_, "a", fd), HostFailure::MissingDirectory);
  fs::create_directory(root_ / "d");
  // Opening a directory for writing fails with EISDIR, one of the errno values that count as
  // Refused.
  EXPECT_EQ(files_.OpenAt(dir_, "d", HostAccess::ReadWrite, fd), HostFailure::Refused);
}

TEST_F(PosixFilesTest, AFailureNamesItsCall) {
  int fd = -1;
  EXPECT_STREQ(files_.OpenAt(dir_, "missing", HostAccess::Read, fd).call, "openat");
  HostStat st;
  EXPECT_STREQ(files_.StatAt(dir_, "missing", st).call, "fstatat");
  EXPECT_STREQ(files_.StatPath((root_ / "missing").string(), st).call, "stat");
  // No open file has the descriptor -1, so fstat is sure to fail.
  EXPECT_STREQ(files_.Stat(-1, st).call, "fstat");
  // Success carries an empty call name, not a null pointer, which EXPECT_STREQ would tell apart
  // from "".
  EXPECT_STREQ(files_.CreateAt(dir_, "x").call, "");
}

struct ErrnoCase {
  int err;
  HostFailure failure;
};

TEST(FailureOfErrno, EachErrnoFallsInItsKind) {
  // EAGAIN and EWOULDBLOCK are one number on Linux, which a list of rows allows. EIO and ENXIO at
  // the end stand for values that have no closer kind and come out as Failed.
  const ErrnoCase cases[] = {
      {0, HostFailure::None},
      {ENOENT, HostFailure::Missing},
      {ENOTDIR, HostFailure::MissingDirectory},
      {ELOOP, HostFailure::MissingDirectory},
      {EEXIST, HostFailure::Exists},
      {EAGAIN, HostFailure::Locked},
      {EWOULDBLOCK, HostFailure::Locked},
      {ETXTBSY, HostFailure::Locked},
      {EDEADLK, HostFailure::Locked},
      {EROFS, HostFailure::ReadOnly},
      {ENOSPC, HostFailure::NoSpace},
      {EDQUOT, HostFailure::NoSpace},
      {EFBIG, HostFailure::TooLarge},
      {EMLINK, HostFailure::TooManyLinks},
      {EINVAL, HostFailure::OutOfRange},
      {EOVERFLOW, HostFailure::OutOfRange},
      {ENOMEM, HostFailure::NoMemory},
      {EMFILE, HostFailure::NoDescriptors},
      {ENFILE, HostFailure::NoDescriptors},
      {EACCES, HostFailure::Refused},
      {EPERM, HostFailure::Refused},
      {EISDIR, HostFailure::Refused},
      {EIO, HostFailure::Failed},
      {ENXIO, HostFailure::Failed},
  };
  for (const ErrnoCase& c : cases) {
    // Adds the errno number to a failure message, since the line alone would not show which row
    // failed.
    SCOPED_TRACE(c.err);
    EXPECT_EQ(FailureOfErrno(c.err), c.failure);
  }
}

TEST_F(PosixFilesTest, DirectoryEntriesAndTypes) {
  fs::create_directory(root_ / "sub");
  files_.CreateAt(dir_, "file");
  // The target is relative, so it is resolved from the directory that holds the link, wherever the
  // temporary directory lies.
  fs::create_symlink("sub", root_ / "link");
  std::vector<HostDirEntry> entries;
  // A POSIX file system keeps no short names: whatever the list held goes.
  std::vector<HostShortName> short_names = {{0, "STALE"}};
  ASSERT_EQ(files_.ReadDir(dir_, entries, short_names), HostFailure::None);
  EXPECT_TRUE(short_names.empty());
  std::map<std::string, HostFileType> types;
  for (const auto& e : entries) types[e.name] = e.type;
  // Five names: ".", "..", "sub", "file" and "link". The map folds repeated names, so this counts
  // distinct ones.
  EXPECT_EQ(types.size(), 5u);
  EXPECT_TRUE(types.count(".") && types.count(".."));
  HostStat st;
  // StatAt follows a symbolic link: "link" leads to "sub", so the type is Directory and not that
  // of the link.
  ASSERT_EQ(files_.StatAt(dir_, "link", st), HostFailure::None);
  EXPECT_EQ(st.type, HostFileType::Directory);
  // By path: the directory the descriptor holds, its stamps included.
  HostStat by_path, by_fd;
  ASSERT_EQ(files_.StatPath(root_.string(), by_path), HostFailure::None);
  ASSERT_EQ(files_.Stat(dir_, by_fd), HostFailure::None);
  EXPECT_EQ(by_path.ino, by_fd.ino);
  EXPECT_EQ(by_path.mtime, by_fd.mtime);
  EXPECT_EQ(files_.StatPath((root_ / "missing").string(), by_path), HostFailure::Missing);
  // Read twice from one descriptor: the same entries again.
  std::vector<HostDirEntry> again;
  // The read position belongs to the open directory, so ReadDir has to start from the beginning
  // each time; going on from the end would give an empty list here.
  ASSERT_EQ(files_.ReadDir(dir_, again, short_names), HostFailure::None);
  EXPECT_EQ(again.size(), entries.size());
}

TEST_F(PosixFilesTest, LocksOfOtherOpenFiles) {
  files_.CreateAt(dir_, "f");
  std::string path = (root_ / "f").string();
  int fd = -1;
  ASSERT_EQ(files_.OpenAt(dir_, "f", HostAccess::ReadWrite, fd), HostFailure::None);
  // Starts as the opposite of what is expected, so the check below also proves that ProbeLock
  // wrote it.
  bool conflict = true;
  EXPECT_EQ(files_.ProbeLock(fd, HostAccess::ReadWrite, conflict), HostFailure::None);
  EXPECT_FALSE(conflict);

  // A shared lock held through another open file: a probe for reading gets along with it, a probe
  // for writing does not.
  int held = testing::HoldLock(path, testing::HeldLock::OfdRead);
  ASSERT_GE(held, 0);
  EXPECT_EQ(files_.ProbeLock(fd, HostAccess::Read, conflict), HostFailure::None);
  EXPECT_FALSE(conflict);
  EXPECT_EQ(files_.ProbeLock(fd, HostAccess::ReadWrite, conflict), HostFailure::None);
  EXPECT_TRUE(conflict);
  bool busy = false;
  // A lock held elsewhere is an answer, not a failure: the status is None and only busy tells of
  // it.
  EXPECT_EQ(files_.TryLockExclusive(fd, busy), HostFailure::None);
  EXPECT_TRUE(busy);
  testing::DropLock(held);

  EXPECT_EQ(files_.TryLockExclusive(fd, busy), HostFailure::None);
  EXPECT_FALSE(busy);
  int other = -1;
  // A second open of the same file in the same process. It must see the lock taken through fd, so
  // the lock has to belong to the open file; classic fcntl locks of one process never conflict
  // with each other.
  ASSERT_EQ(files_.OpenAt(dir_, "f", HostAccess::Read, other), HostFailure::None);
  EXPECT_EQ(files_.ProbeLock(other, HostAccess::Read, conflict), HostFailure::None);
  EXPECT_TRUE(conflict);
  EXPECT_EQ(files_.Unlock(fd), HostFailure::None);
  EXPECT_EQ(files_.ProbeLock(other, HostAccess::Read, conflict), HostFailure::None);
  EXPECT_FALSE(conflict);

  // On Linux, flock locks and fcntl locks on a local file do not see each other, so ProbeLock has
  // to notice this one by other means than an fcntl query.
  held = testing::HoldLock(path, testing::HeldLock::FlockExclusive);
  EXPECT_EQ(files_.ProbeLock(other, HostAccess::Read, conflict), HostFailure::None);
  EXPECT_TRUE(conflict);
  testing::DropLock(held);
  files_.Close(other);
  files_.Close(fd);
}

TEST_F(PosixFilesTest, TheWriteOutLockRespectsEveryKindOfLock) {
  files_.CreateAt(dir_, "f");
  const std::string path = (root_ / "f").string();
  int fd = -1;
  int other = -1;
  ASSERT_EQ(files_.OpenAt(dir_, "f", HostAccess::ReadWrite, fd), HostFailure::None);
  ASSERT_EQ(files_.OpenAt(dir_, "f", HostAccess::ReadWrite, other), HostFailure::None);
  // Shared and exclusive locks of both families, flock and fcntl. An exclusive attempt must give
  // way even to a reader, and to a lock of either family.
  const testing::HeldLock kinds[] = {
      testing::HeldLock::OfdRead,     testing::HeldLock::OfdWrite,  testing::HeldLock::FlockExclusive,
      testing::HeldLock::FlockShared, testing::HeldLock::FcntlRead, testing::HeldLock::FcntlWrite,
      testing::HeldLock::Lockf,
  };
  for (testing::HeldLock kind : kinds) {
    SCOPED_TRACE(testing::HeldLockName(kind));
    int held = testing::HoldLock(path, kind);
    ASSERT_GE(held, 0);
    bool busy = false;
    EXPECT_EQ(files_.TryLockExclusive(fd, busy), HostFailure::None);
    EXPECT_TRUE(busy);
    testing::DropLock(held);
    // A busy attempt holds nothing: another open file takes the lock at once.
    EXPECT_EQ(files_.TryLockExclusive(other, busy), HostFailure::None);
    EXPECT_FALSE(busy);
    // And what it holds, the next one respects.
    EXPECT_EQ(files_.TryLockExclusive(fd, busy), HostFailure::None);
    EXPECT_TRUE(busy);
    // Leaves the file without a lock, so that the next kind starts from the same state.
    EXPECT_EQ(files_.Unlock(other), HostFailure::None);
  }
  files_.Close(other);
  files_.Close(fd);
}

TEST_F(PosixFilesTest, AFifoOpensAndReadsWithoutWaiting) {
  ASSERT_TRUE(testing::MakeFifo((root_ / "p").string()));
  int fd = -1;
  // Opening a FIFO for reading normally waits for a writer, and there is none here: a blocking
  // open would hang the test.
  ASSERT_EQ(files_.OpenAt(dir_, "p", HostAccess::Read, fd), HostFailure::None);
  HostStat st;
  EXPECT_EQ(files_.Stat(fd, st), HostFailure::None);
  EXPECT_EQ(st.type, HostFileType::Other);
  char buf[4];
  std::size_t got = 1;
  // A pipe has no offsets and pread on it fails with ESPIPE, yet ReadAt must succeed. With no
  // writer there is nothing to read, so got goes from 1 to 0.
  EXPECT_EQ(files_.ReadAt(fd, 0, buf, sizeof buf, got), HostFailure::None);
  EXPECT_EQ(got, 0u);
  files_.Close(fd);
}

// A directory that may be searched but not read, as another user sees one
// of mode 711: it opens for lookups inside it (through O_PATH, or on a host
// without it by its path), its entries are found, opened and stat'ed, its
// own stamps and free bytes are its own, a directory below it opens and
// reads; only a read of its entries is refused. As root the checks run in a
// child that has become nobody.
TEST_F(PosixFilesTest, ADirectoryThatMayOnlyBeSearchedOpensForLookups) {
  const fs::path sealed = root_ / "sealed";
  fs::create_directories(sealed / "sub");
  testing::WriteFile((sealed / "t").string(), "\x05");
  testing::WriteFile((sealed / "sub" / "u").string(), "u");
  // The child may run as another user, who needs search permission on the parent to reach "sealed"
  // at all.
  fs::permissions(root_, fs::perms(0755));
  // Root passes permission checks, so the child changes user and meets the "others" digit of 0711.
  // Any other user owns the directory and meets the owner digit of 0311: write and search, but no
  // read.
  fs::permissions(sealed, fs::perms(::geteuid() == 0 ? 0711 : 0311));
  struct stat sealed_st {};
  ASSERT_EQ(::stat(sealed.c_str(), &sealed_st), 0);
  // Indexed by the child's exit status. Status 0 is success, so the first name is left empty.
  const char* const kChecks[] = {
      "",
      "OpenDir of the path",
      "ReadDir is refused",
      "StatAt of an entry",
      "EntryAt of an entry",
      "OpenAt and ReadAt of an entry",
      "Stat of the directory is its own",
      "FreeBytes",
      "OpenDirAt and ReadDir of a directory below",
      "OpenDirAt from the parent, ReadDir refused",
      "Close of every descriptor",
  };
  // Runs in the child, whose exit status is all that reaches the parent: each step returns its own
  // number instead of using an EXPECT. 100 lies outside the step numbers and means the user could
  // not be changed.
  const auto checks = [&]() -> int {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    PosixFiles files;
    int fd = -1;
    if (!files.OpenDir(sealed.string(), fd).ok()) return 1;
    std::vector<HostDirEntry> entries;
    std::vector<HostShortName> short_names;
    if (!(files.ReadDir(fd, entries, short_names) == HostFailure::Refused)) return 2;
    HostStat st;
    if (!files.StatAt(fd, "t", st).ok() || st.size != 1) return 3;
    if (!files.EntryAt(fd, "t", st).ok() || st.type != HostFileType::Regular) return 4;
    int file = -1;
    char byte = 0;
    std::size_t got = 0;
    if (!files.OpenAt(fd, "t", HostAccess::Read, file).ok() || !files.ReadAt(file, 0, &byte, 1, got).ok() ||
        got != 1 || byte != '\x05' || !files.Close(file).ok())
      return 5;
    // The inode was read by path before the fork, so a descriptor that merely stands in for the
    // directory must still report the directory's own.
    if (!files.Stat(fd, st).ok() || st.ino != static_cast<std::uint64_t>(sealed_st.st_ino) ||
        st.type != HostFileType::Directory)
      return 6;
    std::uint64_t bytes = 0;
    if (!files.FreeBytes(fd, bytes).ok() || bytes == 0) return 7;
    int sub = -1;
    // Three entries: ".", ".." and "u".
    if (!files.OpenDirAt(fd, "sub", sub).ok() || !files.ReadDir(sub, entries, short_names).ok() ||
        entries.size() != 3)
      return 8;
    int parent = -1;
    int again = -1;
    if (!files.OpenDir(root_.string(), parent).ok() || !files.OpenDirAt(parent, "sealed", again).ok() ||
        !(files.ReadDir(again, entries, short_names) == HostFailure::Refused) ||
        !files.StatAt(again, "t", st).ok())
      return 9;
    for (int d : {sub, again, parent, fd})
      if (!files.Close(d).ok()) return 10;
    return 0;
  };
  int status = 0;
  const pid_t pid = ::fork();
  // _exit runs no destructors and flushes no stdio buffers, so the child leaves the parent's
  // temporary directory and pending output alone.
  if (pid == 0) ::_exit(checks());
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Read permission comes back before the checks below can leave the test, so the tree can be
  // listed again.
  fs::permissions(sealed, fs::perms(0755));
  ASSERT_TRUE(WIFEXITED(status));
  const int failed = WEXITSTATUS(status);
  if (failed == 100) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(failed, 0) << "failed: " << (failed < 11 ? kChecks[failed] : "?");
}

TEST_F(PosixFilesTest, FreeBytesAndTheWorkingDirectory) {
  std::uint64_t bytes = 0;
  EXPECT_EQ(files_.FreeBytes(dir_, bytes), HostFailure::None);
  EXPECT_GT(bytes, 0u);
  std::string cwd;
  EXPECT_EQ(files_.GetCwd(cwd), HostFailure::None);
  EXPECT_EQ(fs::path(cwd), fs::current_path());
  HostTime now = files_.Now();
  // Shows that sec counts from the Unix epoch; a clock that starts at boot would fall far short.
  EXPECT_GT(now.sec, 1'600'000'000);
}

// The real directory of a path: each ".." taken from where the link before
// it leads; a path that names no directory is none.
TEST_F(PosixFilesTest, ARealDirectoryTakesEachDotDotFromWhereTheLinkLeads) {
  fs::create_directories(root_ / "sub" / "deep");
  fs::create_directory_symlink(root_ / "sub" / "deep", root_ / "link");
  std::ofstream(root_ / "file").put('x');
  // The temporary directory may itself be reached through a link, so the expected paths start from
  // its resolved form.
  const fs::path real_root = fs::canonical(root_);
  const struct {
    const char* path;  // below the temporary directory
    HostFailure failure;
    fs::path real;
  } cases[] = {
      {"sub", HostFailure::None, real_root / "sub"},
      {"sub/deep/../..", HostFailure::None, real_root},
      {"link", HostFailure::None, real_root / "sub" / "deep"},
      {"link/..", HostFailure::None, real_root / "sub"},
      {"link/../../sub/./deep", HostFailure::None, real_root / "sub" / "deep"},
      {"file", HostFailure::MissingDirectory, {}},
      {"file/..", HostFailure::MissingDirectory, {}},
      {"missing/..", HostFailure::Missing, {}},
  };
  for (const auto& c : cases) {
    std::string real = "untouched";
    // Joining with / keeps each ".." as written. "link/.." goes to sub/deep and then up to "sub",
    // where shortening the text would give the root; "file/.." fails because "file" cannot be
    // passed through.
    const HostStatus status = files_.RealDirectory((root_ / c.path).string(), real);
    EXPECT_EQ(status.failure, c.failure) << c.path;
    if (status.ok()) {
      EXPECT_EQ(real, c.real.string()) << c.path;
    }
  }
}

// What is learnt of a folder is kept by this: a change made after Now() is
// never stamped before it, or a change within the tick would go unseen.
TEST_F(PosixFilesTest, NoChangeAfterNowIsStampedBeforeIt) {
  // Many rounds, so that some of them fall close to a clock tick.
  for (int i = 0; i < 2000; ++i) {
    const HostTime before = files_.Now();
    const std::string name = "t" + std::to_string(i);
    ASSERT_EQ(files_.CreateAt(dir_, name), HostFailure::None);
    HostStat st;
    // Creating an entry changes the directory's own mtime and ctime, so the directory is what is
    // looked at.
    ASSERT_EQ(files_.Stat(dir_, st), HostFailure::None);
    // Equal is allowed, as file stamps may advance only once a tick. A finer clock in Now() could
    // read 10.007 while the change is stamped 10.004, and this would fail.
    ASSERT_GE(std::max(st.mtime, st.ctime), before) << "change " << i;
  }
}

}  // namespace
}  // namespace lapscope
