#pragma once
// The start of a program by the e2e helpers: the command line of their
// arguments from the first given on, the start's handles as they are set,
// a wait for it, and its exit status.

#include <windows.h>

#include <string>

inline int RunProgram(int argc, wchar_t** argv, int first, STARTUPINFOW& start, BOOL inherit) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (i > first) line += L' ';
    line += argv[i];
  }
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[first], line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &start,
                      &process)) {
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
