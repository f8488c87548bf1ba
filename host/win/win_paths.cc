#include <algorithm>
#include <cwctype>

#include "host/win/wide.h"
#include "host/win/win_files.h"
#include "host/win/win_files_parts.h"

namespace lapscope {
namespace {

// A full path without its "\\?\" prefix: "C:\A", "\\server\share\A".
std::wstring Plain(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(kLongPrefix, 0) == 0) path.erase(0, 4);
  return path;
}

// The length of a full path's root, its separator included ("C:\",
// "\\server\share\"); 0 for a path without one.
std::size_t RootLength(std::wstring_view full) {
  if (full.size() >= 2 && full[1] == L':') return std::min<std::size_t>(3, full.size());
  if (full.rfind(L"\\\\", 0) != 0) return 0;
  const std::size_t server = full.find(L'\\', 2);
  const std::size_t share = server == std::wstring_view::npos ? server : full.find(L'\\', server + 1);
  return share == std::wstring_view::npos ? full.size() : share + 1;
}

// The root of a full path, ending in its separator.
std::wstring RootOf(std::wstring_view full) {
  std::wstring root(full.substr(0, RootLength(full)));
  if (root.empty()) return L"C:\\";
  if (root.back() != L'\\') root += L'\\';
  return root;
}

// A full path as the system takes it as it is.
std::wstring Prefixed(const std::wstring& full) {
  if (full.rfind(L"\\\\", 0) == 0) return std::wstring(kLongPrefix) + L"UNC" + full.substr(1);
  return kLongPrefix + full;
}

// A full Windows path ("C:\\A\\B", "\\\\server\\share\\A") as a host path
// ("C:/A/B", "//server/share/A"): the drive's letter upper case, the root
// ending in "/" ("C:/"), no other path so.
std::string HostPathOf(std::wstring full) {
  full = Plain(std::move(full));
  if (full.size() >= 2 && full[1] == L':') full[0] = static_cast<wchar_t>(std::towupper(full[0]));
  const std::wstring root = RootOf(full);
  std::wstring rest = full.size() > root.size() ? full.substr(root.size()) : std::wstring();
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  std::string path = Narrow(root + rest);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The working directory, as GetCurrentDirectoryW gives it ("C:\\A").
std::wstring CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(n, L'\0');
  cwd.resize(GetCurrentDirectoryW(n, cwd.data()));
  return Plain(cwd);
}

HostStatus CurrentHostPath(std::string& path) {
  const std::wstring cwd = CurrentDirectory();
  if (cwd.empty()) return Win32Failure("GetCurrentDirectoryW");
  path = HostPathOf(cwd);
  return {};
}

// A host path as a full path: one with a drive ("D:/A") or a share
// ("//server/share/A") as it is, any other from the current drive's root.
std::wstring FullOf(std::string_view host_path) {
  std::wstring path = Widen(host_path);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (RootLength(path) != 0) return path;
  while (!path.empty() && path.front() == L'\\') path.erase(0, 1);
  return RootOf(CurrentDirectory()) + path;
}

// GetFullPathNameW of path; empty where it takes none.
std::wstring FullPathName(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
  if (full.size() >= n) return {};
  return full;
}

}  // namespace

std::size_t SystemRootLength(const std::wstring& system) {
  const std::wstring plain = Plain(system);
  return RootLength(plain) + (system.size() - plain.size());
}

std::wstring WinFiles::SystemPath(std::string_view host_path) const {
  if (host_path == ".") {
    std::string cwd;
    CurrentHostPath(cwd);
    return SystemPath(cwd);
  }
  std::wstring full = FullOf(host_path);
  const std::wstring root = RootOf(full);
  std::wstring rest = full.size() > root.size() ? full.substr(root.size()) : std::wstring();
  while (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
  return Prefixed(root + rest);
}

HostStatus WinFiles::GetCwd(std::string& path) { return CurrentHostPath(path); }

char WinFiles::CurrentDrive() {
  const std::wstring cwd = CurrentDirectory();
  // A working directory on a share (\\server\share) is on C:, rooted at the
  // share's root.
  if (cwd.size() < 2 || cwd[1] != L':') return 'C';
  return static_cast<char>(std::towupper(cwd[0]));
}

HostStatus WinFiles::DriveRoot(char letter, std::string& root) {
  if (letter < 'A' || letter > 'Z') return {HostFailure::Missing, "GetLogicalDrives"};
  const std::wstring cwd = CurrentDirectory();
  if (letter == CurrentDrive() && RootLength(cwd) != 0 && cwd[1] != L':') {
    root = HostPathOf(RootOf(cwd));
    return {};
  }
  const DWORD drives = GetLogicalDrives();
  if (drives == 0) return Win32Failure("GetLogicalDrives");
  if ((drives & (DWORD{1} << (letter - 'A'))) == 0) return {HostFailure::Missing, "GetLogicalDrives"};
  root = std::string(1, letter) + ":/";
  return {};
}

// The current directory that cmd.exe keeps for the drive in the variable
// "=D:" of the environment; its root where there is none, or where it names
// no full path on that drive.
HostStatus WinFiles::DriveDirectory(char letter, std::string& path) {
  const wchar_t name[] = {L'=', static_cast<wchar_t>(letter), L':', L'\0'};
  std::wstring dir(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
  if (!dir.empty()) dir.resize(GetEnvironmentVariableW(name, dir.data(), static_cast<DWORD>(dir.size())));
  if (dir.size() < 3 || std::towupper(dir[0]) != static_cast<wchar_t>(letter) || dir[1] != L':' ||
      dir[2] != L'\\') {
    dir = {static_cast<wchar_t>(letter), L':', L'\\'};
  }
  path = HostPathOf(dir);
  return {};
}

std::string WinFiles::ShownPath(std::string_view path) {
  std::string shown(path);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

// GetFullPathNameW takes a typed path as every Win32 call does: from the
// working directory, from another drive's current directory ("=D:"), "."
// and ".." by their words. A path it cannot take stays as typed, and names
// no file.
std::string WinFiles::TypedPath(std::string_view typed) {
  const std::wstring path = Widen(typed);
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::string(typed);
  const std::wstring full = FullPathName(path);
  if (full.empty()) return std::string(typed);
  return HostPathOf(full);
}

HostStatus WinFiles::Join(int dir, std::string_view name, std::wstring& path) const {
  const auto at = static_cast<std::size_t>(dir);
  if (dir < 0 || at >= open_.size() || open_[at].handle == INVALID_HANDLE_VALUE) {
    return {HostFailure::Failed, "Join"};
  }
  path = open_[at].path;
  if (name == "." || name.empty()) return {};
  if (name == "..") {
    // A "\\?\" path is not normalised by the system: the parent is taken
    // here, never above the root of its drive.
    const std::size_t root = SystemRootLength(path);
    const std::size_t cut = path.find_last_of(L'\\');
    if (path.size() > root && cut != std::wstring::npos) path.resize(std::max(cut, root - 1));
    if (path.size() < root) path += L'\\';
    return {};
  }
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return {HostFailure::Missing, "CreateFileW"};
  }
  if (path.back() != L'\\') path += L'\\';
  path += Widen(name);
  return {};
}

HostStatus WinFiles::RealDirectory(std::string_view path, std::string& real) {
  // Outside a "\\?\" path, as Windows itself takes a path: ".." takes the
  // folder before it away, whatever that folder is.
  std::wstring full = Widen(path);
  std::replace(full.begin(), full.end(), L'/', L'\\');
  if (!full.empty() && full.front() == L'\\' && RootLength(full) == 0) {
    full = RootOf(CurrentDirectory()) + full.substr(1);
  } else if (RootLength(full) == 0) {
    full = CurrentDirectory() + L"\\" + full;
  }
  const std::wstring resolved = FullPathName(full);
  if (resolved.empty()) return Win32Failure("GetFullPathNameW");
  const DWORD attributes = GetFileAttributesW(Prefixed(resolved).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Failure("GetFileAttributesW");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {HostFailure::MissingDirectory, "GetFileAttributesW", static_cast<int>(ERROR_DIRECTORY)};
  }
  real = HostPathOf(resolved);
  return {};
}

}  // namespace lapscope
