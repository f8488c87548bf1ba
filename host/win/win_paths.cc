#include "host/win/win_files.h"

#include <algorithm>

#include "host/win/wide.h"
#include "host/win/win_files_parts.h"

namespace lapscope {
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
  if (cwd.empty()) return Win32Failure("GetCurrentDirectoryW");
  path = HostPathOf(cwd);
  return {};
}

}  // namespace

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
  if (n == 0) return Win32Failure("GetFullPathNameW");
  std::wstring resolved(n, L'\0');
  resolved.resize(GetFullPathNameW(full.c_str(), n, resolved.data(), nullptr));
  if (resolved.empty()) return Win32Failure("GetFullPathNameW");
  std::wstring system = resolved;
  if (system.rfind(L"\\\\", 0) == 0) {
    system = std::wstring(kLongPrefix) + L"UNC" + system.substr(1);
  } else {
    system = kLongPrefix + system;
  }
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Failure("GetFileAttributesW");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {HostFailure::MissingDirectory, "GetFileAttributesW", static_cast<int>(ERROR_DIRECTORY)};
  }
  real = HostPathOf(resolved);
  return {};
}

}  // namespace lapscope
