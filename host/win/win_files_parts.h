#pragma once
// What the files of WinFiles share: win_files.cc (the calls on handles),
// win_paths.cc (host paths and the system's paths) and win_errors.cc (the
// failures and their words).

#include <windows.h>

#include <cstddef>
#include <string>

#include "host/host_files.h"

namespace lapscope {

// The prefix that makes a path reach the system as it is.
inline constexpr wchar_t kLongPrefix[] = L"\\\\?\\";

// The length of the root of a "\\?\" path, its separator included
// ("\\?\C:\", "\\?\UNC\server\share\").
std::size_t SystemRootLength(const std::wstring& system);

// The failure of the last Win32 call, its error kept for its words.
HostStatus Win32Failure(const char* call);

}  // namespace lapscope
