// Starts a program without standard handles, as a service or a scheduler
// may start one on Windows: STARTF_USESTDHANDLES with none of the three,
// nothing inherited. Waits for it and exits with its status.
//   no_handles.exe PROGRAM ARGS...
#include <windows.h>

#include <string>

#include "child_process.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::wstring line = JoinedLine(argc - 1, argv + 1);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = nullptr;
  start.hStdOutput = nullptr;
  start.hStdError = nullptr;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    return 3;
  }
  return WaitForExit(process);
}
