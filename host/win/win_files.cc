#include "host/win/win_files.h"

#include <algorithm>

#include "host/win/wide.h"

namespace lapscope {
namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A DOS program without exclusive use shared reading and writing.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The failure of the last Win32 call, its error kept for its words.
HostStatus Failure(const char* call) {
  const DWORD error = GetLastError();
  return {FailureOfWin32Error(error), call, static_cast<int>(error)};
}

// 100 ns intervals since 1601 as seconds and nanoseconds since 1970.
HostTime TimeOf(std::int64_t filetime) {
  constexpr std::int64_t kEpoch = 116444736000000000LL;
  const std::int64_t t = filetime - kEpoch;
  std::int64_t sec = t / 10000000;
  std::int64_t rest = t % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --sec;
  }
  return {sec, rest * 100};
}

std::int64_t Value(const FILETIME& ft) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The marks of Win32 attributes that DOS knew (the directory's is the type).
HostAttributes AttributesOf(DWORD attributes) {
  constexpr DWORD kMarks =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  static_assert(FILE_ATTRIBUTE_READONLY == HostAttributes::kReadOnly &&
                FILE_ATTRIBUTE_HIDDEN == HostAttributes::kHidden &&
                FILE_ATTRIBUTE_SYSTEM == HostAttributes::kSystem &&
                FILE_ATTRIBUTE_ARCHIVE == HostAttributes::kArchive);
  return {true, static_cast<std::uint8_t>(attributes & kMarks)};
}

HostStatus StatOfHandle(HANDLE handle, HostStat& st) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    // A pipe or a device: no file information.
    st = HostStat{};
    st.type = HostFileType::Other;
    return GetFileType(handle) == FILE_TYPE_DISK ? Failure("GetFileInformationByHandle") : HostStatus{};
  }
  st.dev = info.dwVolumeSerialNumber;
  st.attributes = AttributesOf(info.dwFileAttributes);
  st.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  st.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    st.type = HostFileType::Directory;
  } else if (GetFileType(handle) == FILE_TYPE_DISK) {
    st.type = HostFileType::Regular;
  } else {
    st.type = HostFileType::Other;
  }
  st.mtime = TimeOf(Value(info.ftLastWriteTime));
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    st.mtime = TimeOf(basic.LastWriteTime.QuadPart);
    st.ctime = TimeOf(basic.ChangeTime.QuadPart);
  } else {
    st.ctime = st.mtime;
  }
  return {};
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return ov;
}

HostStatus CurrentHostPath(std::string& path);
std::wstring CurrentDirectory();

// The whole of a file, as a lock range.
constexpr DWORD kAll = MAXDWORD;

}  // namespace

HostFailure FailureOfWin32Error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME: return HostFailure::Missing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return HostFailure::MissingDirectory;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return HostFailure::Exists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return HostFailure::Locked;
    case ERROR_WRITE_PROTECT: return HostFailure::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return HostFailure::NoSpace;
    case ERROR_FILE_TOO_LARGE: return HostFailure::TooLarge;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return HostFailure::NoMemory;
    case ERROR_TOO_MANY_OPEN_FILES: return HostFailure::NoDescriptors;
    case ERROR_NEGATIVE_SEEK: return HostFailure::OutOfRange;
    case ERROR_ACCESS_DENIED: return HostFailure::Refused;
    case ERROR_NOT_READY: return HostFailure::NotReady;
    default: return HostFailure::Failed;
  }
}

WinFiles::WinFiles() = default;

WinFiles::~WinFiles() {
  for (Open& open : open_) {
    if (open.handle != INVALID_HANDLE_VALUE) CloseHandle(open.handle);
  }
}

std::wstring WinFiles::Root() const {
  std::wstring cwd = CurrentDirectory();
  if (cwd.rfind(kLongPrefix, 0) == 0) cwd.erase(0, 4);
  if (cwd.size() >= 2 && cwd[1] == L':') return std::wstring(kLongPrefix) + cwd.substr(0, 2) + L"\\";
  if (cwd.rfind(L"\\\\", 0) == 0) {
    // \\server\share\...: its share is the root.
    const std::size_t server = cwd.find(L'\\', 2);
    const std::size_t share = server == std::wstring::npos ? server : cwd.find(L'\\', server + 1);
    return std::wstring(kLongPrefix) + L"UNC\\" +
           cwd.substr(2, share == std::wstring::npos ? share : share - 2) + L"\\";
  }
  return std::wstring(kLongPrefix) + L"C:\\";
}

std::wstring WinFiles::SystemPath(std::string_view host_path) const {
  std::wstring root = Root();
  if (host_path == ".") {
    std::string cwd;
    CurrentHostPath(cwd);
    return SystemPath(cwd);
  }
  std::wstring rest = Widen(host_path);
  std::replace(rest.begin(), rest.end(), L'/', L'\\');
  while (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  return root + rest;
}

HostStatus WinFiles::GetCwd(std::string& path) { return CurrentHostPath(path); }

namespace {

// A full Windows path ("C:\\A\\B", "\\\\server\\share\\A") as a host path
// ("/A/B"): its drive or share left out.
std::string HostPathOf(std::wstring cwd) {
  if (cwd.rfind(kLongPrefix, 0) == 0) cwd.erase(0, 4);
  std::size_t skip = 0;
  if (cwd.size() >= 2 && cwd[1] == L':') {
    skip = 2;
  } else if (cwd.rfind(L"\\\\", 0) == 0) {
    const std::size_t server = cwd.find(L'\\', 2);
    const std::size_t share = server == std::wstring::npos ? server : cwd.find(L'\\', server + 1);
    skip = share == std::wstring::npos ? cwd.size() : share;
  }
  std::string rest = Narrow(std::wstring_view(cwd).substr(skip));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
  return rest;
}

// The working directory, as GetCurrentDirectoryW gives it ("C:\\A").
std::wstring CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(n, L'\0');
  cwd.resize(GetCurrentDirectoryW(n, cwd.data()));
  return cwd;
}

HostStatus CurrentHostPath(std::string& path) {
  const std::wstring cwd = CurrentDirectory();
  if (cwd.empty()) return Failure("GetCurrentDirectoryW");
  path = HostPathOf(cwd);
  return {};
}

}  // namespace

HostStatus WinFiles::Join(int dir, std::string_view name, std::wstring& path) const {
  const auto at = static_cast<std::size_t>(dir);
  if (dir < 0 || at >= open_.size() || open_[at].handle == INVALID_HANDLE_VALUE) {
    return {HostFailure::Failed, "Join"};
  }
  path = open_[at].path;
  if (name == "." || name.empty()) return {};
  if (name == "..") {
    // A "\\?\" path is not normalised by the system: the parent is taken
    // here, never above the root.
    const std::size_t root = Root().size();
    const std::size_t cut = path.find_last_of(L'\\');
    if (path.size() > root && cut != std::wstring::npos) path.resize(std::max(cut, root - 1));
    if (path.size() < root) path = Root();
    return {};
  }
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return {HostFailure::Missing, "CreateFileW"};
  }
  if (path.back() != L'\\') path += L'\\';
  path += Widen(name);
  return {};
}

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
  if (fd < 0 || at >= open_.size() || open_[at].handle == INVALID_HANDLE_VALUE) return nullptr;
  return &open_[at];
}

HostStatus WinFiles::OpenDirectory(std::wstring path, int& fd) {
  Open open;
  open.path = std::move(path);
  open.directory = true;
  open.handle = CreateFileW(open.path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) return Failure("CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(open.handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(open.handle);
    return {HostFailure::MissingDirectory, "CreateFileW"};
  }
  return Keep(std::move(open), fd);
}

HostStatus WinFiles::OpenDir(std::string_view path, int& fd) {
  std::wstring system = SystemPath(path);
  if (system.back() == L'\\' && system.size() > Root().size()) system.pop_back();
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
  open.handle = CreateFileW(open.path.c_str(), rights, kShareReadWrite, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) return Failure("CreateFileW");
  return Keep(std::move(open), fd);
}

HostStatus WinFiles::CreateAt(int dir, std::string_view name) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure("CreateFileW");
  CloseHandle(h);
  return {};
}

HostStatus WinFiles::SetBlocking(int fd) {
  return Find(fd) ? HostStatus{} : HostStatus{HostFailure::Failed, "SetBlocking"};
}

HostStatus WinFiles::Stat(int fd, HostStat& st) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "GetFileInformationByHandle"};
  return StatOfHandle(open->handle, st);
}

HostStatus WinFiles::StatOfPath(const std::wstring& path, bool follow, HostStat& st) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure("CreateFileW");
  HostStatus s = StatOfHandle(h, st);
  if (!follow) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      st.type = HostFileType::Unknown;
    }
  }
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

HostStatus WinFiles::EntryAt(int dir, std::string_view name, HostStat& st) {
  std::wstring path;
  if (HostStatus s = Join(dir, name, path); !s.ok()) return s;
  return StatOfPath(path, false, st);
}

HostStatus WinFiles::ReadDir(int dir, std::vector<HostDirEntry>& entries,
                             std::vector<HostShortName>& short_names) {
  Open* open = Find(dir);
  if (open == nullptr || !open->directory) return {HostFailure::Failed, "FindFirstFileExW"};
  entries.clear();
  short_names.clear();
  std::wstring pattern = open->path;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find =
      FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  bool dot = false, dotdot = false;
  if (find == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return Failure("FindFirstFileExW");
  } else {
    do {
      HostDirEntry entry;
      entry.name = Narrow(data.cFileName);
      // The short name the file system keeps (FindExInfoStandard fills it).
      if (data.cAlternateFileName[0] != L'\0')
        short_names.push_back({static_cast<std::uint32_t>(entries.size()), Narrow(data.cAlternateFileName)});
      entry.attributes = AttributesOf(data.dwFileAttributes);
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
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
      return {FailureOfWin32Error(error), "FindNextFileW", static_cast<int>(error)};
  }
  // A drive's root has neither: every directory has both here.
  if (!dotdot) entries.insert(entries.begin(), HostDirEntry{"..", HostFileType::Directory});
  if (!dot) entries.insert(entries.begin(), HostDirEntry{".", HostFileType::Directory});
  const std::uint32_t added = (dot ? 0u : 1u) + (dotdot ? 0u : 1u);
  for (HostShortName& s : short_names) s.entry += added;
  return {};
}

HostStatus WinFiles::ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) {
  got = 0;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "ReadFile"};
  const auto n = static_cast<DWORD>(std::min<std::size_t>(len, 1u << 30));
  DWORD read = 0;
  BOOL ok;
  if (GetFileType(open->handle) == FILE_TYPE_DISK) {
    if (offset < 0) return {HostFailure::OutOfRange, "ReadFile"};
    OVERLAPPED ov = At(offset);
    ok = ReadFile(open->handle, buf, n, &read, &ov);
  } else {
    ok = ReadFile(open->handle, buf, n, &read, nullptr);
  }
  if (!ok && GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE)
    return Failure("ReadFile");
  got = read;
  return {};
}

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
  if (!ok) return Failure("WriteFile");
  put = written;
  return {};
}

HostStatus WinFiles::Truncate(int fd, std::int64_t length) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "SetFileInformationByHandle"};
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(open->handle, FileEndOfFileInfo, &end, sizeof end)) {
    return Failure("SetFileInformationByHandle");
  }
  return {};
}

HostStatus WinFiles::Close(int fd) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "CloseHandle"};
  const BOOL ok = CloseHandle(open->handle);
  *open = Open{};
  return ok ? HostStatus{} : Failure("CloseHandle");
}

HostStatus WinFiles::FreeBytes(int fd, std::uint64_t& bytes) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "GetDiskFreeSpaceExW"};
  std::wstring dir = open->path;
  if (!open->directory) dir.resize(dir.find_last_of(L'\\') + 1);
  if (dir.back() != L'\\') dir += L'\\';
  ULARGE_INTEGER caller;
  if (!GetDiskFreeSpaceExW(dir.c_str(), &caller, nullptr, nullptr)) return Failure("GetDiskFreeSpaceExW");
  bytes = caller.QuadPart;
  return {};
}

HostStatus WinFiles::ProbeLock(int fd, HostAccess access, bool& conflict) {
  conflict = false;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "LockFileEx"};
  // A shared lock is refused by another's exclusive one (which refuses
  // reading); an exclusive one by any lock.
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (access == HostAccess::ReadWrite ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  OVERLAPPED ov = At(0);
  if (LockFileEx(open->handle, flags, 0, kAll, kAll, &ov)) {
    OVERLAPPED un = At(0);
    UnlockFileEx(open->handle, 0, kAll, kAll, &un);
    return {};
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    conflict = true;
    return {};
  }
  return Failure("LockFileEx");
}

HostStatus WinFiles::TryLockExclusive(int fd, bool& busy) {
  busy = false;
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "LockFileEx"};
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
  return Failure("LockFileEx");
}

HostStatus WinFiles::Unlock(int fd) {
  Open* open = Find(fd);
  if (open == nullptr) return {HostFailure::Failed, "UnlockFileEx"};
  if (!open->locked) return {};
  OVERLAPPED ov = At(0);
  open->locked = false;
  if (!UnlockFileEx(open->handle, 0, kAll, kAll, &ov)) return Failure("UnlockFileEx");
  return {};
}

HostStatus WinFiles::RealDirectory(std::string_view path, std::string& real) {
  // Outside a "\\?\" path, as Windows itself takes a path: ".." takes the
  // folder before it away, whatever that folder is.
  std::wstring full = Widen(path);
  std::replace(full.begin(), full.end(), L'/', L'\\');
  if (!full.empty() && full.front() == L'\\') {
    const std::wstring root = Root();
    const std::wstring unc = std::wstring(kLongPrefix) + L"UNC\\";
    full = (root.rfind(unc, 0) == 0 ? L"\\\\" + root.substr(unc.size()) : root.substr(4)) + full.substr(1);
  } else {
    std::wstring cwd = CurrentDirectory();
    if (cwd.rfind(kLongPrefix, 0) == 0) cwd.erase(0, 4);
    full = cwd + L"\\" + full;
  }
  const DWORD n = GetFullPathNameW(full.c_str(), 0, nullptr, nullptr);
  if (n == 0) return Failure("GetFullPathNameW");
  std::wstring resolved(n, L'\0');
  resolved.resize(GetFullPathNameW(full.c_str(), n, resolved.data(), nullptr));
  if (resolved.empty()) return Failure("GetFullPathNameW");
  std::wstring system = resolved;
  if (system.rfind(L"\\\\", 0) == 0) {
    system = std::wstring(kLongPrefix) + L"UNC" + system.substr(1);
  } else {
    system = kLongPrefix + system;
  }
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("GetFileAttributesW");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {HostFailure::MissingDirectory, "GetFileAttributesW", static_cast<int>(ERROR_DIRECTORY)};
  }
  real = HostPathOf(resolved);
  return {};
}

// The system's words, as FormatMessageW gives them, without the line end
// and the full stop that close them.
std::string WinFiles::FailureText(int code) {
  if (code == 0) return {};
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, n);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (!text.empty() && text.back() == L'.') text.pop_back();
  return Narrow(text);
}

HostTime WinFiles::Now() {
  // The system time that stamps files, less a tick of it: a file system
  // whose stamps come from another clock (a file server's) may lag.
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  constexpr std::int64_t kLag = 20 * 10000;  // 20 ms
  return TimeOf(Value(ft) - kLag);
}

}  // namespace lapscope
