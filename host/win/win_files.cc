/*
 * Carries out the host's file operations on Win32 handles. Callers hold small integers that index
 * open_: opening goes through Keep, which fills a slot, and later calls go through Find, which
 * gives null for a number without an open slot, reported as Failed. Names relative to a directory
 * descriptor are first joined into a path; the slot keeps the path beside the handle, because
 * ReadDir and FreeBytes work from paths. Reads and writes on disk files carry their own offset,
 * and locks cover the whole file, with the exclusive one remembered in the slot.
 */
#include "host/win/win_files.h"

#include <algorithm>

#include "host/win/wide.h"
#include "host/win/win_files_parts.h"

namespace lapscope {
namespace {

// For directories and attribute queries: sharing deletion too means that such a handle does not
// stop others from renaming or deleting the object.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A DOS program without exclusive use shared reading and writing.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// 100 ns intervals since 1601 as seconds and nanoseconds since 1970.
HostTime TimeOf(std::int64_t filetime) {
  // The distance from 1601 to 1970 in 100 ns units.
  constexpr std::int64_t kEpoch = 116444736000000000LL;
  const std::int64_t t = filetime - kEpoch;
  std::int64_t sec = t / 10000000;
  std::int64_t rest = t % 10000000;
  // Division truncates toward zero, so times before 1970 need a borrow to keep the nanoseconds
  // from 0 to 999999999. For t = -1, sec 0 and rest -1 become sec -1 and rest 9999999, which is
  // 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --sec;
  }
  return {sec, rest * 100};
}

// Joins the two halves as unsigned 64-bit values, so the shift by 32 is defined and the low half
// is not sign-extended.
std::int64_t Value(const FILETIME& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The marks of Win32 attributes that DOS knew (the directory's is the type).
HostAttributes AttributesOf(DWORD attributes) {
  constexpr DWORD kMarks =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  // The bits are copied without translation, which holds only while both sets of constants agree;
  // a difference stops the build.
  static_assert(FILE_ATTRIBUTE_READONLY == HostAttributes::kReadOnly &&
                FILE_ATTRIBUTE_HIDDEN == HostAttributes::kHidden &&
                FILE_ATTRIBUTE_SYSTEM == HostAttributes::kSystem &&
                FILE_ATTRIBUTE_ARCHIVE == HostAttributes::kArchive);
  return {true, static_cast<std::uint8_t>(attributes & kMarks)};
}

// Fills st from an open handle. The raw Win32 attributes go to the optional pointer only when the
// query succeeds; otherwise the caller's value stays.
HostStatus StatOfHandle(HANDLE handle, HostStat& st, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    // A pipe or a device: no file information.
    st = HostStat{};
    st.type = HostFileType::Other;
    // Only a disk handle makes the missing information a failure; others succeed with the type
    // Other.
    return GetFileType(handle) == FILE_TYPE_DISK ? Win32Failure("GetFileInformationByHandle") : HostStatus{};
  }
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  st.dev = info.dwVolumeSerialNumber;
  st.attributes = AttributesOf(info.dwFileAttributes);
  st.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  st.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // Tested before the handle type, since a directory's handle is a disk handle too.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    st.type = HostFileType::Directory;
  } else if (GetFileType(handle) == FILE_TYPE_DISK) {
    st.type = HostFileType::Regular;
  } else {
    st.type = HostFileType::Other;
  }
  st.mtime = TimeOf(Value(info.ftLastWriteTime));
  // The change time comes only from this second query. When it fails, the write time stands in for
  // it.
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    st.mtime = TimeOf(basic.LastWriteTime.QuadPart);
    st.ctime = TimeOf(basic.ChangeTime.QuadPart);
  } else {
    st.ctime = st.mtime;
  }
  return {};
}

// Splits a file offset into the two halves that Win32 expects: 0x100000002 gives Offset 2 and
// OffsetHigh 1. The event handle stays null.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return ov;
}

// The whole of a file, as a lock range.
constexpr DWORD kAll = MAXDWORD;

}  // namespace

WinFiles::WinFiles() = default;

// Closes what callers left open; slots marked INVALID_HANDLE_VALUE are free and hold nothing to
// close.
WinFiles::~WinFiles() {
  for (Open& open : open_) {
    if (open.handle != INVALID_HANDLE_VALUE) CloseHandle(open.handle);
  }
}

// Takes over the open handle and gives it the lowest free slot, or a new one at the end. With
// slots 0 to 2 in use and 1 closed, the next open gets 1, so a descriptor must not be used after
// Close: it may already name another file.
HostStatus WinFiles::Keep(Open open, int& fd) {
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (open_[i].handle == INVALID_HANDLE_VALUE) {
      open_[i] = std::move(open);
      fd = static_cast<int>(i);
      return {};
    }
  }
  open_.push_back(std::move(open));
  fd = static_cast<int>(open_.size() - 1);
  return {};
}

WinFiles::Open* WinFiles::Find(int fd) {
  const auto at = static_cast<std::size_t>(fd);
  // The sign is tested first, because a negative fd turns into a huge index.
  if (fd < 0 || at >= open_.size() || open_[at].handle == INVALID_HANDLE_VALUE) return nullptr;
  return &open_[at];
}

HostStatus WinFiles::OpenDirectory(std::wstring path, int& fd) {
  Open open;
  open.path = std::move(path);
  open.directory = true;
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  open.handle = CreateFileW(open.path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) return Win32Failure("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  // The same flag lets an ordinary file open as well, so the attributes decide. The handle is not
  // in the table yet and has to be closed here.
  if (GetFileInformationByHandle(open.handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(open.handle);
    return {HostFailure::MissingDirectory, "CreateFileW"};
  }
  return Keep(std::move(open), fd);
}

HostStatus WinFiles::OpenDir(std::string_view path, int& fd) {
  std::wstring system = SystemPath(path);
  if (system.back() == L'\\' && system.size() > SystemRootLength(system)) system.pop_back();
  return OpenDirectory(std::move(system), fd);
}

HostStatus WinFiles::OpenDirAt(int dir, std::string_view name, int& fd) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  return OpenDirectory(std::move(path), fd);
}

HostStatus WinFiles::OpenAt(int dir, std::string_view name, HostAccess access, int& fd) {
  Open open;
  if (HostStatus s = Join(dir, name, open.path); !s.ok()) return s;
  const DWORD rights = access == HostAccess::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // Opens only what exists. Deletion is not shared, so others cannot delete or rename the file
  // while this handle is open.
  open.handle = CreateFileW(open.path.c_str(), rights, kShareReadWrite, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) return Win32Failure("CreateFileW");
  return Keep(std::move(open), fd);
}

HostStatus WinFiles::CreateAt(int dir, std::string_view name) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  // CREATE_NEW tests and creates in one step, so an existing file is left untouched and comes back
  // as Exists. The handle is closed at once; a caller that wants to write opens the file with
  // OpenAt.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Win32Failure("CreateFileW");
  CloseHandle(h);
  return {};
}

// Only checks the descriptor: the handles made here are opened without FILE_FLAG_OVERLAPPED, so
// their reads and writes block already.
HostStatus WinFiles::SetBlocking(int fd) {
  return Find(fd) ? HostStatus{} : HostStatus{HostFailure::Failed, "SetBlocking"};
}

HostStatus WinFiles::Stat(int fd, HostStat& st) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "GetFileInformationByHandle"};
  return StatOfHandle(open->handle, st);
}

// Opens the path for its attributes alone, directories included. With follow false, a reparse
// point such as a symbolic link is opened itself instead of its target.
HostStatus WinFiles::StatOfPath(const std::wstring& path, bool follow, HostStat& st) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Win32Failure("CreateFileW");
  DWORD attributes = 0;
  HostStatus s = StatOfHandle(h, st, &attributes);
  // The type Unknown marks an entry that leads elsewhere, as ReadDir does. If the query failed,
  // attributes is still 0 and the type stays as set.
  if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) st.type = HostFileType::Unknown;
  CloseHandle(h);
  return s;
}

HostStatus WinFiles::StatAt(int dir, std::string_view name, HostStat& st) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  return StatOfPath(path, true, st);
}

HostStatus WinFiles::StatPath(std::string_view path, HostStat& st) {
  return StatOfPath(SystemPath(path), true, st);
}

// Describes the entry itself, where StatAt describes what a link leads to.
HostStatus WinFiles::EntryAt(int dir, std::string_view name, HostStat& st) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  return StatOfPath(path, false, st);
}

// Lists a directory through the path kept in its slot. Both lists are emptied first, and a short
// name refers to its entry by index.
HostStatus WinFiles::ReadDir(int dir, std::vector<HostDirEntry>& entries,
                             std::vector<HostShortName>& short_names) {
  Open* open = Find(dir);
  if (open == nullptr || !open->directory) return {HostFailure::Failed, "FindFirstFileExW"};
  entries.clear();
  short_names.clear();
  std::wstring pattern = open->path;
  // A root's path ends in a backslash already.
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find =
      FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  bool dot = false, dotdot = false;
  if (find == INVALID_HANDLE_VALUE) {
    // Nothing found is an empty directory, not a failure; the two dot entries are still added
    // below.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return Win32Failure("FindFirstFileExW");
  } else {
    do {
      HostDirEntry entry;
      entry.name = Narrow(data.cFileName);
      // The short name the file system keeps (FindExInfoStandard fills it).
      if (data.cAlternateFileName[0] != L'\0')
        short_names.push_back({static_cast<std::uint32_t>(entries.size()), Narrow(data.cAlternateFileName)});
      entry.attributes = AttributesOf(data.dwFileAttributes);
      // Tested before the directory bit, because a junction or directory link carries both.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        entry.type = HostFileType::Unknown;
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.type = HostFileType::Directory;
      } else {
        entry.type = HostFileType::Regular;
      }
      dot = dot || entry.name == ".";
      dotdot = dotdot || entry.name == "..";
      entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    // Kept before FindClose, which may replace it; only ERROR_NO_MORE_FILES means that the listing
    // is complete.
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
      return {FailureOfWin32Error(error), "FindNextFileW", static_cast<int>(error)};
  }
  // A drive's root has neither: every directory has both here.
  if (!dotdot) entries.insert(entries.begin(), HostDirEntry{"..", HostFileType::Directory});
  // Inserted last, so "." stands before ".." when both were missing.
  if (!dot) entries.insert(entries.begin(), HostDirEntry{".", HostFileType::Directory});
  // Entries put in front shift the others, so the stored indexes move along: with both added, a
  // short name for entry 0 now refers to entry 2.
  const std::uint32_t added = (dot ? 0u : 1u) + (dotdot ? 0u : 1u);
  for (HostShortName& s : short_names) s.entry += added;
  return {};
}

HostStatus WinFiles::ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) {
  got = 0;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "ReadFile"};
  // The count has to fit a DWORD, so one call moves at most 1 GiB; the caller learns the real
  // amount from got.
  const auto n = static_cast<DWORD>(std::min<std::size_t>(len, 1u << 30));
  DWORD read = 0;
  BOOL ok;
  // Only disk files have positions. On a pipe or a device the offset is ignored and the bytes come
  // in stream order.
  if (GetFileType(open->handle) == FILE_TYPE_DISK) {
    if (offset < 0) return {HostFailure::OutOfRange, "ReadFile"};
    OVERLAPPED ov = At(offset);
    ok = ReadFile(open->handle, buf, n, &read, &ov);
  } else {
    ok = ReadFile(open->handle, buf, n, &read, nullptr);
  }
  // A read at the end of a file, or from a pipe whose writer has gone, is the end of the input:
  // success with the bytes read, normally none.
  if (!ok && GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE)
    return Win32Failure("ReadFile");
  got = read;
  return {};
}

// Mirrors ReadAt, with the same limit for one call, so put can be less than len. No error is
// excused here, and put stays 0 on failure.
HostStatus WinFiles::WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len, std::size_t& put) {
  put = 0;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "WriteFile"};
  const auto n = static_cast<DWORD>(std::min<std::size_t>(len, 1u << 30));
  DWORD written = 0;
  BOOL ok;
  if (GetFileType(open->handle) == FILE_TYPE_DISK) {
    if (offset < 0) return {HostFailure::OutOfRange, "WriteFile"};
    OVERLAPPED ov = At(offset);
    ok = WriteFile(open->handle, buf, n, &written, &ov);
  } else {
    ok = WriteFile(open->handle, buf, n, &written, nullptr);
  }
  if (!ok) return Win32Failure("WriteFile");
  put = written;
  return {};
}

// Sets the end of the file directly, without moving a file pointer; a length beyond the present
// end makes the file longer.
HostStatus WinFiles::Truncate(int fd, std::int64_t length) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "SetFileInformationByHandle"};
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(open->handle, FileEndOfFileInfo, &end, sizeof end)) {
    return Win32Failure("SetFileInformationByHandle");
  }
  return {};
}

HostStatus WinFiles::Close(int fd) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "CloseHandle"};
  // The slot is cleared whatever the result, so the descriptor is gone even when closing fails.
  const BOOL ok = CloseHandle(open->handle);
  *open = Open{};
  return ok ? HostStatus{} : Win32Failure("CloseHandle");
}

HostStatus WinFiles::FreeBytes(int fd, std::uint64_t& bytes) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "GetDiskFreeSpaceExW"};
  std::wstring dir = open->path;
  // For a file the path is cut after its last backslash: C:\DATA\A.DAT gives C:\DATA\.
  if (!open->directory) dir.resize(dir.find_last_of(L'\\') + 1);
  if (dir.back() != L'\\') dir += L'\\';
  // The bytes available to the calling user, which a disk quota can make fewer than the volume has
  // free.
  ULARGE_INTEGER caller;
  if (!GetDiskFreeSpaceExW(dir.c_str(), &caller, nullptr, nullptr))
    return Win32Failure("GetDiskFreeSpaceExW");
  bytes = caller.QuadPart;
  return {};
}

// Finds out whether another's lock stands in the way by taking a lock and releasing it at once.
// The answer holds only for that moment; nothing stays locked.
HostStatus WinFiles::ProbeLock(int fd, HostAccess access, bool& conflict) {
  conflict = false;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "LockFileEx"};
  // A shared lock is refused by another's exclusive one (which refuses
  // reading); an exclusive one by any lock.
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (access == HostAccess::ReadWrite ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED ov = At(0);
  // Both halves of the length are at their maximum, so the range from offset 0 covers the file at
  // whatever size it has or grows to.
  if (LockFileEx(open->handle, flags, 0, kAll, kAll, &ov)) {
    OVERLAPPED un = At(0);
    UnlockFileEx(open->handle, 0, kAll, kAll, &un);
    return {};
  }
  // A refusal is the answer sought, so it sets conflict and the status stays good.
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    conflict = true;
    return {};
  }
  return Win32Failure("LockFileEx");
}

HostStatus WinFiles::TryLockExclusive(int fd, bool& busy) {
  busy = false;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "LockFileEx"};
  // A second exclusive request would collide with the lock already held, so a repeat succeeds here
  // without asking the system.
  if (open->locked) return {};
  OVERLAPPED ov = At(0);
  if (LockFileEx(open->handle, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, kAll, kAll, &ov)) {
    open->locked = true;
    return {};
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    busy = true;
    return {};
  }
  return Win32Failure("LockFileEx");
}

HostStatus WinFiles::Unlock(int fd) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "UnlockFileEx"};
  // Without a lock taken by TryLockExclusive there is nothing to release, and that counts as
  // success.
  if (!open->locked) return {};
  // The range has to match the locked one exactly, hence the same offset and length.
  OVERLAPPED ov = At(0);
  open->locked = false;
  if (!UnlockFileEx(open->handle, 0, kAll, kAll, &ov)) return Win32Failure("UnlockFileEx");
  return {};
}

HostTime WinFiles::Now() {
  // The system time that stamps files, less a tick of it: a file system
  // whose stamps come from another clock (a file server's) may lag.
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  constexpr std::int64_t kLag = 20 * 10000;  // 20 ms
  // The 20 ms can cross a second: 10 ms past a full second becomes the second before with
  // 990000000 ns.
  return TimeOf(Value(ft) - kLag);
}

}  // namespace lapscope
