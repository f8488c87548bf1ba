// WinFiles against real files of a temporary folder (under Wine, the
// Linux file system that its drives map).
#include "host/win/win_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/win/wide.h"

namespace lapscope {
namespace {

// A fresh folder under the user's temporary folder, removed with its
// entries (one level deep is all the tests make, but the long path).
class TempFolder {
 public:
  // The process id and the tick count keep the folders of two runs apart. GetTempPathW's answer
  // ends in a backslash, so the name follows it directly. The "\\?\" prefix passes on to the paths
  // made from path_, which lets both the long-path test and the clean-up after it go beyond
  // MAX_PATH.
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::wstring(L"\\\\?\\") + base + L"lapscope-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() { Remove(path_); }
  const std::wstring& path() const { return path_; }
  // The system takes a "\\?\" path as it is, so a name of several parts needs backslashes between
  // them ("SUB\DEEP") and cannot go through "." or "..".
  std::wstring At(const std::wstring& name) const { return path_ + L"\\" + name; }

  // CREATE_ALWAYS empties a file that is already there, which the clock test relies on when it
  // writes one name twenty times. The handle shares nothing, so it has to be closed before
  // WinFiles opens the file, or that open would meet a sharing violation.
  void Write(const std::wstring& name, const std::string& bytes) const {
    const HANDLE h = CreateFileW(At(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }

 private:
  // Works depth first, because RemoveDirectoryW takes only an empty directory: the entries go,
  // then the folder itself.
  static void Remove(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on.
        // Without this skip the folder's own dot entries would be taken for subfolders and the
        // recursion would not stay below dir.
        if (name == L"." || name == L"..") continue;
        const std::wstring full = dir + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          Remove(full);
        } else {
          // DeleteFileW refuses a read-only file, and the test of the marks leaves one behind, so
          // the marks are cleared first.
          SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(full.c_str());
        }
      } while (FindNextFileW(find, &data));
      // The search holds a handle on the directory; it must be closed before RemoveDirectoryW, or
      // the folder would stay.
      FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
  }

  std::wstring path_;
};

// The folder as the file layer holds it: the host path below the current
// drive's root, taken by making it the working directory.
class WinFilesTest : public ::testing::Test {
 protected:
  // The old directory is saved before the move so that TearDown can go back. GetCwd then gives the
  // folder in host form: HostPathOf drops a "\\?\" prefix and turns the separators, so
  // "C:\T\lapscope-1-2" becomes "C:/T/lapscope-1-2". Tests that pass relative paths depend on this
  // working directory.
  void SetUp() override {
    wchar_t cwd[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    saved_cwd_ = cwd;
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.path().c_str()));
    ASSERT_TRUE(files_.GetCwd(host_path_).ok());
    ASSERT_TRUE(files_.OpenDir(host_path_, dir_).ok());
  }
  // Runs before the members are destroyed. Windows does not remove a directory that is some
  // process's working directory, so the move back has to come before TempFolder's destructor.
  void TearDown() override {
    files_.Close(dir_);
    SetCurrentDirectoryW(saved_cwd_.c_str());
  }

  // Whether ".." of the root given by its host path is that root again.
  bool ParentOfTheRootIsTheRoot(const std::string& root_path) {
    // Both descriptors start at -1, so the chain may stop at any call and just what was opened is
    // closed. The parent comes from Join: "\\?\C:\" has 7 characters and its root length is 4 + 3
    // = 7, so there is nothing to cut and the path stays the root's.
    int root = -1, up = -1;
    HostStat a, b;
    const bool same = files_.OpenDir(root_path, root).ok() && files_.OpenDirAt(root, "..", up).ok() &&
                      files_.Stat(root, a).ok() && files_.Stat(up, b).ok() && a.ino == b.ino;
    if (up >= 0) files_.Close(up);
    if (root >= 0) files_.Close(root);
    return same;
  }

  // Declared before files_ and so destroyed after it: the folder is removed when the WinFiles
  // object is already gone.
  TempFolder folder_;
  WinFiles files_;
  std::wstring saved_cwd_;
  std::string host_path_;
  int dir_ = -1;
};

TEST_F(WinFilesTest, TheWorkingDirectoryIsAPathBelowTheDrivesRoot) {
  std::string root;
  ASSERT_TRUE(files_.DriveRoot(files_.CurrentDrive(), root).ok());
  EXPECT_EQ(root, std::string(1, files_.CurrentDrive()) + ":/");
  ASSERT_GT(host_path_.size(), root.size());
  EXPECT_EQ(host_path_.substr(0, root.size()), root);
  EXPECT_EQ(host_path_.find('\\'), std::string::npos);
  EXPECT_NE(host_path_.back(), '/');
  // The same folder, by its path and by the working directory.
  HostStat by_path, by_cwd;
  ASSERT_TRUE(files_.StatPath(host_path_, by_path).ok());
  int cwd = -1;
  // A "\\?\" path is not normalised by the system, so a "." inside one would be looked up as a
  // name. SystemPath therefore swaps "." for the current directory's full path; equal dev and ino
  // show that both ways end at one folder.
  ASSERT_TRUE(files_.OpenDir(".", cwd).ok());
  ASSERT_TRUE(files_.Stat(cwd, by_cwd).ok());
  files_.Close(cwd);
  EXPECT_EQ(by_path.dev, by_cwd.dev);
  EXPECT_EQ(by_path.ino, by_cwd.ino);
  EXPECT_EQ(by_path.type, HostFileType::Directory);
}

TEST_F(WinFilesTest, TheRootHasItsDotEntriesAndParentOfTheRootIsTheRoot) {
  int root = -1;
  // FullOf strips the leading separator and puts the current drive's root in front, so "/" becomes
  // "C:\" when the working directory is on C:.
  ASSERT_TRUE(files_.OpenDir("/", root).ok());
  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  ASSERT_TRUE(files_.ReadDir(root, entries, short_names).ok());
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, ".");
  EXPECT_EQ(entries[1].name, "..");
  // The dot entries put before the rest move the short names' places along.
  for (const HostShortName& s : short_names) {
    // Stops the test before the index is used on entries below.
    ASSERT_LT(s.entry, entries.size()) << s.name;
    EXPECT_GE(s.entry, 2u) << s.name;
    EXPECT_NE(entries[s.entry].name, s.name);
  }
  files_.Close(root);
  EXPECT_TRUE(ParentOfTheRootIsTheRoot("/"));
}

TEST_F(WinFilesTest, ReadsWritesAndListsAFileByItsUtf8Name) {
  // The literal is split because a hex escape takes as many hex digits as follow: in "\xa2ck" the
  // c would be read as part of the number. The pieces join into UTF-8 for U+00E2 and U+2713.
  const std::string name =
      "tr\xc3\xa2"
      "ck \xe2\x9c\x93.trk";  // outside code page 437
  ASSERT_TRUE(files_.CreateAt(dir_, name).ok());
  // Creating is exclusive: a name that is taken is reported, not opened or emptied.
  EXPECT_EQ(files_.CreateAt(dir_, name), HostFailure::Exists);
  int fd = -1;
  ASSERT_TRUE(files_.OpenAt(dir_, name, HostAccess::ReadWrite, fd).ok());
  std::size_t put = 0;
  ASSERT_TRUE(files_.WriteAt(fd, 0, "\x05xyz", 4, put).ok());
  EXPECT_EQ(put, 4u);
  char buf[8];
  std::size_t got = 0;
  // A read that runs into the end is a success with fewer bytes: from offset 1 of 4 bytes, an
  // 8-byte buffer gets 3. A read that starts right at the end, offset 4 below, is a success too,
  // with got at 0.
  ASSERT_TRUE(files_.ReadAt(fd, 1, buf, sizeof buf, got).ok());
  EXPECT_EQ(std::string(buf, got), "xyz");
  ASSERT_TRUE(files_.ReadAt(fd, 4, buf, sizeof buf, got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(files_.Truncate(fd, 1).ok());
  HostStat st;
  ASSERT_TRUE(files_.Stat(fd, st).ok());
  EXPECT_EQ(st.size, 1);
  EXPECT_EQ(st.type, HostFileType::Regular);
  std::uint64_t free_bytes = 0;
  EXPECT_TRUE(files_.FreeBytes(fd, free_bytes).ok());
  EXPECT_GT(free_bytes, 0u);
  files_.Close(fd);

  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  ASSERT_TRUE(files_.ReadDir(dir_, entries, short_names).ok());
  bool found = false;
  for (const HostDirEntry& e : entries) found = found || (e.name == name && e.type == HostFileType::Regular);
  EXPECT_TRUE(found);
}

// The file system's own short names (Wine makes its own, such as
// A_LO~RCW.TRK; NTFS and FAT theirs): a long name has one, a name that is
// a short name already has none.
TEST_F(WinFilesTest, ALongNameComesWithTheShortNameTheFileSystemKeeps) {
  // This name has spaces and 11 characters before the dot, so it does not fit the 8.3 form;
  // SHORT.TRK below does, with 5 and 3 upper-case characters, and must add no entry to
  // short_names.
  folder_.Write(L"A long name.trk", "x");
  folder_.Write(L"SHORT.TRK", "y");
  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  ASSERT_TRUE(files_.ReadDir(dir_, entries, short_names).ok());
  std::vector<std::string> with_short_names;
  for (const HostShortName& s : short_names) {
    ASSERT_LT(s.entry, entries.size()) << s.name;
    with_short_names.push_back(entries[s.entry].name);
    EXPECT_FALSE(s.name.empty());
    // 12 is the longest 8.3 name: 8 characters, the dot and 3 more.
    EXPECT_LE(s.name.size(), 12u) << s.name;
    EXPECT_EQ(s.name.find(' '), std::string::npos) << s.name;
  }
  EXPECT_EQ(with_short_names, std::vector<std::string>{"A long name.trk"});
}

// The marks of the file system, as a read of the directory and a stat give
// them: read-only, hidden, system, archive; a directory's own is its type.
TEST_F(WinFilesTest, EntriesComeWithTheMarksTheFileSystemKeeps) {
  struct Case {
    const wchar_t* name;
    bool directory;
    DWORD set;
    std::uint8_t bits;
  };
  const Case cases[] = {
      {L"RO.TRK", false, FILE_ATTRIBUTE_READONLY, HostAttributes::kReadOnly},
      {L"HID.TRK", false, FILE_ATTRIBUTE_HIDDEN, HostAttributes::kHidden},
      {L"SYS.TRK", false, FILE_ATTRIBUTE_SYSTEM, HostAttributes::kSystem},
      {L"ARCH.TRK", false, FILE_ATTRIBUTE_ARCHIVE, HostAttributes::kArchive},
      {L"HIDDIR", true, FILE_ATTRIBUTE_HIDDEN, HostAttributes::kHidden},
  };
  for (const Case& c : cases) {
    if (c.directory) {
      ASSERT_TRUE(CreateDirectoryW(folder_.At(c.name).c_str(), nullptr));
    } else {
      folder_.Write(c.name, "x");
    }
    // SetFileAttributesW replaces the settable marks as a whole, so RO.TRK loses the archive mark
    // that its creation gave it. The marks come after the content, since a read-only file could
    // not be opened for writing.
    ASSERT_TRUE(SetFileAttributesW(folder_.At(c.name).c_str(), c.set));
  }
  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  ASSERT_TRUE(files_.ReadDir(dir_, entries, short_names).ok());
  for (const Case& c : cases) {
    const std::string name = Narrow(c.name);
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const HostDirEntry& e) { return e.name == name; });
    ASSERT_NE(entry, entries.end()) << name;
    EXPECT_TRUE(entry->attributes.known) << name;
    // Wine marks every file archive, whatever was set.
    EXPECT_TRUE(entry->attributes.Has(c.bits)) << name;
    // Archive is masked out on both sides, so RO.TRK passes with or without it. For ARCH.TRK this
    // compares 0 with 0; there the Has check above is the one that counts.
    EXPECT_EQ(entry->attributes.bits & ~HostAttributes::kArchive, c.bits & ~HostAttributes::kArchive) << name;
    HostStat st;
    ASSERT_TRUE(files_.StatAt(dir_, name, st).ok()) << name;
    EXPECT_TRUE(st.attributes.known) << name;
    // No mask here: the listing and the stat must agree on the archive mark as well, whatever the
    // file system made of it.
    EXPECT_EQ(st.attributes, entry->attributes) << name;
  }
}

TEST_F(WinFilesTest, TwoOpensOfOneFileAreTheSameFileAndAnotherIsNot) {
  folder_.Write(L"ONE.TRK", "a");
  folder_.Write(L"TWO.TRK", "b");
  HostStat one, again, two;
  ASSERT_TRUE(files_.StatAt(dir_, "ONE.TRK", one).ok());
  ASSERT_TRUE(files_.EntryAt(dir_, "one.trk", again).ok());  // the file system folds case
  ASSERT_TRUE(files_.StatAt(dir_, "TWO.TRK", two).ok());
  EXPECT_EQ(one.dev, again.dev);
  EXPECT_EQ(one.ino, again.ino);
  // Both files lie in one folder and so on one volume, where dev cannot tell them apart; ino has
  // to.
  EXPECT_NE(one.ino, two.ino);
}

// Device names are names here: a track called CON opens no console.
TEST_F(WinFilesTest, DeviceNamesAreNotFoundNeverOpenedAsDevices) {
  // Without the "\\?\" prefix Win32 may take such names for devices, on some versions even with an
  // extension or in lower case, and the open would succeed. The folder is fresh and holds none of
  // them, so Missing shows that the name was looked up as a file.
  for (const char* name : {"CON", "NUL", "PRN", "AUX", "COM1", "LPT1", "con.trk", "NUL.TXT", "lpt1.trk"}) {
    int fd = -1;
    EXPECT_EQ(files_.OpenAt(dir_, name, HostAccess::Read, fd), HostFailure::Missing) << name;
    HostStat st;
    EXPECT_EQ(files_.StatAt(dir_, name, st), HostFailure::Missing) << name;
    int sub = -1;
    EXPECT_EQ(files_.OpenDirAt(dir_, name, sub), HostFailure::Missing) << name;
  }
}

TEST_F(WinFilesTest, MissingEntriesAndDirectoriesAreToldApart) {
  int fd = -1;
  EXPECT_EQ(files_.OpenAt(dir_, "NOTHERE.TRK", HostAccess::Read, fd), HostFailure::Missing);
  HostStat st;
  // Here the folder on the way is absent, which Win32 reports as ERROR_PATH_NOT_FOUND; an absent
  // last name is ERROR_FILE_NOT_FOUND. The two kinds of failure rest on that difference.
  EXPECT_EQ(files_.StatPath(host_path_ + "/NODIR/X.TRK", st), HostFailure::MissingDirectory);
  folder_.Write(L"FILE.TRK", "x");
  int sub = -1;
  EXPECT_EQ(files_.OpenDirAt(dir_, "FILE.TRK", sub), HostFailure::MissingDirectory);
  // A folder is no file to read.
  CreateDirectoryW(folder_.At(L"SUB").c_str(), nullptr);
  EXPECT_EQ(files_.OpenAt(dir_, "SUB", HostAccess::Read, fd), HostFailure::Refused);
}

// As Windows takes a path: each ".." takes the name before it away, whatever
// that name is (a folder that does not exist, a file), before anything is
// looked up; what is left must be a directory.
TEST_F(WinFilesTest, ARealDirectoryIsThePathWithItsDotsTakenAsWindowsTakesThem) {
  ASSERT_TRUE(CreateDirectoryW(folder_.At(L"SUB").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(folder_.At(L"SUB\\DEEP").c_str(), nullptr));
  folder_.Write(L"FILE.TXT", "x");
  const std::string sub = host_path_ + "/SUB";
  struct Case {
    std::string path;
    HostFailure failure;
    std::string real;
  };
  // With the folder at C:/T, "NOWHERE/.." becomes "C:\T\NOWHERE\.."; GetFullPathNameW shortens it
  // to "C:\T" by its text alone, and only that is looked up. "FILE.TXT" is found but lacks the
  // directory attribute, so RealDirectory itself answers MissingDirectory. The first 3 characters
  // of host_path_ are its root, "C:/".
  const Case cases[] = {
      {".", HostFailure::None, host_path_},
      {"SUB", HostFailure::None, sub},
      {"./SUB/DEEP/..", HostFailure::None, sub},
      {"SUB/DEEP/../..", HostFailure::None, host_path_},
      {sub + "/DEEP/..", HostFailure::None, sub},
      {sub + "/./DEEP/", HostFailure::None, sub + "/DEEP"},
      {"NOWHERE/..", HostFailure::None, host_path_},
      {"FILE.TXT/../SUB", HostFailure::None, sub},
      {"/..", HostFailure::None, std::string(1, files_.CurrentDrive()) + ":/"},
      {host_path_.substr(0, 3) + "..", HostFailure::None, host_path_.substr(0, 3)},
      {"FILE.TXT", HostFailure::MissingDirectory, ""},
      {"NOWHERE", HostFailure::Missing, ""},
      {"NOWHERE/SUB", HostFailure::MissingDirectory, ""},
  };
  for (const Case& c : cases) {
    // A value no path can give: it shows that real is written on success alone and left as it was
    // on a failure.
    std::string real = "unchanged";
    const HostStatus s = files_.RealDirectory(c.path, real);
    EXPECT_EQ(s.failure, c.failure) << c.path;
    EXPECT_EQ(real, c.failure == HostFailure::None ? c.real : "unchanged") << c.path;
  }
}

// A failure carries the Win32 error, whose words the system gives.
TEST_F(WinFilesTest, AFailureCarriesItsErrorAndTheSystemsWordsForIt) {
  int fd = -1;
  const HostStatus s = files_.OpenAt(dir_, "NOWHERE.TRK", HostAccess::Read, fd);
  EXPECT_EQ(s.failure, HostFailure::Missing);
  EXPECT_EQ(s.code, static_cast<int>(ERROR_FILE_NOT_FOUND));
  const std::string text = files_.FailureText(s.code);
  ASSERT_FALSE(text.empty());
  // The system's messages usually end in a full stop and a line break; neither may be left in the
  // text.
  EXPECT_NE(text.back(), '.');
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(files_.FailureText(ERROR_ACCESS_DENIED), text);
  // Code 0 is ERROR_SUCCESS, for which the system has words as well, so the empty text is a case
  // of its own.
  EXPECT_EQ(files_.FailureText(0), "");
}

TEST_F(WinFilesTest, ASharingRefusalIsLocked) {
  folder_.Write(L"LOG.TXT", "x");
  // Another program holds the file for its exclusive use.
  const HANDLE other = CreateFileW(folder_.At(L"LOG.TXT").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  int fd = -1;
  EXPECT_EQ(files_.OpenAt(dir_, "LOG.TXT", HostAccess::Read, fd), HostFailure::Locked);
  // While this handle is open, each further open of the file would be refused, so it goes before
  // the next OpenAt.
  CloseHandle(other);
  ASSERT_TRUE(files_.OpenAt(dir_, "LOG.TXT", HostAccess::Read, fd).ok());
  // The program shares reading and writing: another may open it so too.
  const HANDLE shared = CreateFileW(folder_.At(L"LOG.TXT").c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // Windows checks sharing both ways: the new handle's access against what fd's open shares, and
  // fd's access against what the new handle shares. Success thus proves that fd was opened with
  // reading and writing shared.
  EXPECT_NE(shared, INVALID_HANDLE_VALUE);
  CloseHandle(shared);
  files_.Close(fd);
}

TEST_F(WinFilesTest, AnotherProgramsLocksAreSeenAndHonoured) {
  folder_.Write(L"LOG.TXT", "abcdef");
  const HANDLE other = CreateFileW(folder_.At(L"LOG.TXT").c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  int fd = -1;
  ASSERT_TRUE(files_.OpenAt(dir_, "LOG.TXT", HostAccess::ReadWrite, fd).ok());

  struct LockCase {
    const char* name;
    DWORD flags;
    bool refuses_read;
  };
  // A reader is held off by an exclusive lock alone, a writer by either kind, so just the read
  // probe's answer changes between the rounds.
  for (const LockCase& c :
       {LockCase{"an exclusive lock", LOCKFILE_EXCLUSIVE_LOCK, true}, LockCase{"a shared lock", 0, false}}) {
    OVERLAPPED ov{};
    // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves give it a
    // length far past the end of the file. With LOCKFILE_FAIL_IMMEDIATELY a refused lock returns
    // at once; without it the test would hang.
    ASSERT_TRUE(LockFileEx(other, c.flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov)) << c.name;
    bool conflict = false;
    ASSERT_TRUE(files_.ProbeLock(fd, HostAccess::Read, conflict).ok());
    EXPECT_EQ(conflict, c.refuses_read) << c.name;
    ASSERT_TRUE(files_.ProbeLock(fd, HostAccess::ReadWrite, conflict).ok());
    EXPECT_TRUE(conflict) << c.name;
    bool busy = false;
    ASSERT_TRUE(files_.TryLockExclusive(fd, busy).ok());
    EXPECT_TRUE(busy) << c.name;
    // UnlockFileEx needs the very range that was locked, so the start and both length halves
    // repeat those of the lock.
    OVERLAPPED un{};
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &un);
  }

  // Free again: the program's own lock holds the other program off.
  bool busy = true;
  ASSERT_TRUE(files_.TryLockExclusive(fd, busy).ok());
  EXPECT_FALSE(busy);
  std::size_t put = 0;
  // The holder of a lock may write through its own handle. Offset 6 is just past "abcdef", so this
  // also grows the file inside the locked range.
  EXPECT_TRUE(files_.WriteAt(fd, 6, "g", 1, put).ok());
  OVERLAPPED ov{};
  // Without LOCKFILE_EXCLUSIVE_LOCK this asks for a shared lock, the weaker of the two; that even
  // it is refused shows the program's lock to be exclusive. The same request succeeds after
  // Unlock.
  EXPECT_FALSE(LockFileEx(other, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov));
  ASSERT_TRUE(files_.Unlock(fd).ok());
  OVERLAPPED again{};
  EXPECT_TRUE(LockFileEx(other, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &again));
  files_.Close(fd);
  CloseHandle(other);
}

// Windows refuses a read or write of bytes that another handle has locked;
// Wine 8 keeps the locks for LockFileEx alone (the program asks them before
// it reads or writes the log, so it honours them there too).
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(WinFilesTest, ReadsAndWritesOfLockedBytesAreLockedOnWindowsNotUnderWine) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not refuse reads and writes of locked bytes";
  folder_.Write(L"LOG.TXT", "abcdef");
  const HANDLE other = CreateFileW(folder_.At(L"LOG.TXT").c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  int fd = -1;
  ASSERT_TRUE(files_.OpenAt(dir_, "LOG.TXT", HostAccess::ReadWrite, fd).ok());
  OVERLAPPED ov{};
  ASSERT_TRUE(
      LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov));
  char buf[4];
  std::size_t got = 0;
  // Windows enforces byte-range locks on plain reads and writes too and fails them with
  // ERROR_LOCK_VIOLATION, which is the Locked kind.
  EXPECT_EQ(files_.ReadAt(fd, 0, buf, sizeof buf, got), HostFailure::Locked);
  std::size_t put = 0;
  EXPECT_EQ(files_.WriteAt(fd, 0, "z", 1, put), HostFailure::Locked);
  files_.Close(fd);
  CloseHandle(other);
}

TEST_F(WinFilesTest, PathsLongerThanMaxPathWork) {
  int dir = dir_;
  std::vector<int> opened;
  std::wstring system = folder_.path();
  const std::string part(60, 'd');
  for (int depth = 0; depth < 6; ++depth) {
    // Each level adds a separator and 60 characters, so six levels add 366, more than MAX_PATH's
    // 260 however short the temporary folder's own path is.
    system += L"\\" + Widen(part);
    ASSERT_TRUE(CreateDirectoryW(system.c_str(), nullptr));
    int sub = -1;
    ASSERT_TRUE(files_.OpenDirAt(dir, part, sub).ok()) << depth;
    // Every level stays open until the end, as the next one is opened relative to it; all are
    // closed before the folder is removed.
    opened.push_back(sub);
    dir = sub;
  }
  ASSERT_GT(system.size(), static_cast<std::size_t>(MAX_PATH));
  ASSERT_TRUE(files_.CreateAt(dir, "DEEP.TRK").ok());
  int fd = -1;
  EXPECT_TRUE(files_.OpenAt(dir, "DEEP.TRK", HostAccess::Read, fd).ok());
  files_.Close(fd);
  for (int sub : opened) files_.Close(sub);
}

// A drive of the host other than the current one, if it has one (under
// Wine, Z: or C:); 0 where it has none.
char AnotherDrive(char current) {
  const DWORD drives = GetLogicalDrives();
  // Bit 0 of the mask is A, so D is bit 3, the value 8. The search runs from Z down to C; A and B,
  // by custom the floppy drives, are not tried.
  for (char d = 'Z'; d >= 'C'; --d) {
    if (d != current && (drives & (DWORD{1} << (d - 'A'))) != 0) return d;
  }
  return 0;
}

// Sets the environment variable for the test, giving back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const std::wstring& name, const wchar_t* value) : name_(name) {
    // Asked for the size, the call counts the closing null: a value of 4 characters gives 5, and
    // the second call gives 4, which cuts the null off. 0 means that the variable is not set; one
    // that is set but empty gives 1, so had_ keeps the two apart.
    std::wstring old(GetEnvironmentVariableW(name.c_str(), nullptr, 0), L'\0');
    had_ = !old.empty();
    if (had_) old.resize(GetEnvironmentVariableW(name.c_str(), old.data(), static_cast<DWORD>(old.size())));
    old_ = old;
    SetEnvironmentVariableW(name.c_str(), value);
  }
  // A null value deletes the variable, which is how one that was not there before is put back.
  ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

 private:
  std::wstring name_;
  std::wstring old_;
  bool had_ = false;
};

TEST_F(WinFilesTest, EveryLetterOfTheLogicalDrivesIsADriveAndNoOtherIs) {
  const DWORD drives = GetLogicalDrives();
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string root = "unchanged";
    const HostStatus s = files_.DriveRoot(d, root);
    if ((drives & (DWORD{1} << (d - 'A'))) != 0) {
      EXPECT_TRUE(s.ok()) << d;
      EXPECT_EQ(root, std::string(1, d) + ":/");
    } else {
      EXPECT_EQ(s.failure, HostFailure::Missing) << d;
      EXPECT_EQ(root, "unchanged") << d;
    }
  }
  std::string root;
  // DriveRoot turns away letters outside A to Z before it shifts. '@' is the character just before
  // 'A' and would otherwise shift by -1.
  EXPECT_EQ(files_.DriveRoot('c', root), HostFailure::Missing);
  EXPECT_EQ(files_.DriveRoot('@', root), HostFailure::Missing);
}

// cmd.exe keeps each drive's current directory in "=D:"; only a full path
// on that drive is one, and the letter's case is the drive's.
TEST_F(WinFilesTest, AnotherDrivesDirectoryIsTheOneItsVariableKeepsElseItsRoot) {
  const char other = AnotherDrive(files_.CurrentDrive());
  if (other == 0) GTEST_SKIP() << "the host has one drive";
  const std::wstring variable = {L'=', static_cast<wchar_t>(other), L':'};
  const std::wstring lower(1, static_cast<wchar_t>(other - 'A' + 'a'));
  const std::wstring upper(1, static_cast<wchar_t>(other));
  const std::string root = std::string(1, other) + ":/";
  struct Case {
    std::wstring value;  // empty: none
    std::string directory;
  };
  // The folders need not exist, since DriveDirectory looks at the text alone. "D:GAMES" has no
  // backslash after the colon and a path on another drive has the wrong letter, so both fall back
  // to the root. In "d:\games\" the letter is raised and the last separator dropped, while the
  // folder keeps its case: "D:/games".
  const Case cases[] = {
      {L"", root},
      {upper + L":\\GAMES\\TRACKS", root + "GAMES/TRACKS"},
      {lower + L":\\games\\", root + "games"},
      {upper + L":\\", root},
      {upper + L":GAMES", root},
      {other == 'C' ? L"D:\\GAMES" : L"C:\\GAMES", root},
  };
  for (const Case& c : cases) {
    // Lives for one pass, so each case starts from the variable as it was before the test.
    ScopedVariable set(variable, c.value.empty() ? nullptr : c.value.c_str());
    std::string directory;
    ASSERT_TRUE(files_.DriveDirectory(other, directory).ok());
    EXPECT_EQ(directory, c.directory) << Narrow(c.value);
  }
}

// A host path with its drive reaches that drive from a working directory on
// another; ".." stops at the drive's root.
TEST_F(WinFilesTest, APathWithItsDriveReachesItFromAnotherDrive) {
  const char here = files_.CurrentDrive();
  const char other = AnotherDrive(here);
  if (other == 0) GTEST_SKIP() << "the host has one drive";
  ASSERT_TRUE(CreateDirectoryW(folder_.At(L"SUB").c_str(), nullptr));
  const std::wstring other_root = {static_cast<wchar_t>(other), L':', L'\\'};
  // From here a path without a drive would be looked up on the other drive. TearDown brings the
  // working directory back.
  ASSERT_TRUE(SetCurrentDirectoryW(other_root.c_str()));
  EXPECT_EQ(files_.CurrentDrive(), other);
  HostStat by_letter, by_handle;
  ASSERT_TRUE(files_.StatPath(host_path_, by_letter).ok()) << host_path_;
  ASSERT_TRUE(files_.Stat(dir_, by_handle).ok());
  EXPECT_EQ(by_letter.ino, by_handle.ino);
  std::string real;
  ASSERT_TRUE(files_.RealDirectory(host_path_ + "/SUB/..", real).ok());
  EXPECT_EQ(real, host_path_);
  EXPECT_TRUE(ParentOfTheRootIsTheRoot(std::string(1, here) + ":/"));
  EXPECT_TRUE(ParentOfTheRootIsTheRoot(std::string(1, other) + ":/"));
}

TEST(WinFilesShownTest, AHostPathIsShownWithBackslashes) {
  WinFiles files;
  // ShownPath swaps separators in the text and looks nothing up, so these paths need not exist.
  EXPECT_EQ(files.ShownPath("C:/Users/x/RESULTS.TXT"), "C:\\Users\\x\\RESULTS.TXT");
  EXPECT_EQ(files.ShownPath("D:/"), "D:\\");
  EXPECT_EQ(files.ShownPath("//server/share/A"), "\\\\server\\share\\A");
}

TEST(WinFilesErrorsTest, EachWin32ErrorIsItsKind) {
  // A name the file system cannot hold (ERROR_INVALID_NAME) counts as Missing, since no file can
  // bear it. A locked range and a refused share are one kind, as are the two errors for a full
  // disk.
  const struct {
    DWORD error;
    HostFailure kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, HostFailure::Missing},
      {ERROR_INVALID_NAME, HostFailure::Missing},
      {ERROR_PATH_NOT_FOUND, HostFailure::MissingDirectory},
      {ERROR_DIRECTORY, HostFailure::MissingDirectory},
      {ERROR_FILE_EXISTS, HostFailure::Exists},
      {ERROR_ALREADY_EXISTS, HostFailure::Exists},
      {ERROR_SHARING_VIOLATION, HostFailure::Locked},
      {ERROR_LOCK_VIOLATION, HostFailure::Locked},
      {ERROR_WRITE_PROTECT, HostFailure::ReadOnly},
      {ERROR_DISK_FULL, HostFailure::NoSpace},
      {ERROR_HANDLE_DISK_FULL, HostFailure::NoSpace},
      {ERROR_FILE_TOO_LARGE, HostFailure::TooLarge},
      {ERROR_NOT_ENOUGH_MEMORY, HostFailure::NoMemory},
      {ERROR_TOO_MANY_OPEN_FILES, HostFailure::NoDescriptors},
      {ERROR_ACCESS_DENIED, HostFailure::Refused},
      {ERROR_NOT_READY, HostFailure::NotReady},
      {ERROR_GEN_FAILURE, HostFailure::Failed},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOfWin32Error(c.error), c.kind) << c.error;
}

TEST(WinFilesClockTest, NowIsNeverAheadOfAStampMadeAfterIt) {
  TempFolder folder;
  WinFiles files;
  // File stamps follow the system clock's coarse ticks, so a finer clock in Now could run ahead of
  // a stamp made later. That shows up just at some moments within a tick, hence the repeats.
  for (int i = 0; i < 20; ++i) {
    const HostTime before = files.Now();
    folder.Write(L"STAMP.TXT", std::to_string(i));
    const HANDLE h = CreateFileW(folder.At(L"STAMP.TXT").c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME ft;
    GetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    const std::int64_t stamp =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // A FILETIME counts steps of 100 ns from 1601; the constant is the distance to 1970. A rest of
    // 15000001 steps then gives 1 second and 5000001 * 100 = 500000100 ns.
    const std::int64_t unix100ns = stamp - 116444736000000000LL;
    const HostTime stamped{unix100ns / 10000000, (unix100ns % 10000000) * 100};
    EXPECT_LE(before, stamped) << i;
  }
}

}  // namespace
}  // namespace lapscope
