/*
 * Sorts Win32 error codes into the host's own kinds of failure and turns them into readable text.
 * The status keeps the raw number beside the kind, so callers can branch on the kind and still ask
 * FailureText for the system's wording of the exact error.
 */
#include "host/win/wide.h"
#include "host/win/win_files.h"
#include "host/win/win_files_parts.h"

namespace lapscope {

// The failure of the last Win32 call, its error kept for its words.
HostStatus Win32Failure(const char* call) {
  // Read first, since a later Win32 call may replace the thread's last error.
  const DWORD error = GetLastError();
  return {FailureOfWin32Error(error), call, static_cast<int>(error)};
}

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
    // The kind says little here, but Win32Failure still passes the code on, so its words remain
    // available.
    default: return HostFailure::Failed;
  }
}

// The system's words, as FormatMessageW gives them, without the line end
// and the full stop that close them.
std::string WinFiles::FailureText(int code) {
  // Code 0 is ERROR_SUCCESS; without this test the system would supply its text for success.
  if (code == 0) return {};
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, n);
  // FormatMessageW allocated the buffer, so it is freed here, after text has its own copy.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  // One full stop goes, after the white space: "Access is denied.\r\n" ends as "Access is denied".
  if (!text.empty() && text.back() == L'.') text.pop_back();
  return Narrow(text);
}

}  // namespace lapscope
