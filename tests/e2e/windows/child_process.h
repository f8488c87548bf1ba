#pragma once
// The test helpers' way to start a program and wait for it.
#include <windows.h>

#include <string>

// The command line of arguments, joined by spaces as they came.
inline std::wstring JoinedLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += L' ';
    line += argv[i];
  }
  return line;
}

// Waits for the started process and gives its exit status.
inline int WaitForExit(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
