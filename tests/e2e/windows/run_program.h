#pragma once
// The start of a program by the e2e helpers: the command line of their
// arguments from the first given on, the start's handles as they are set,
// a wait for it, and its exit status.

#include <windows.h>

#include <string>

// Starts argv[first] with the arguments from there on, joined by spaces as
// they came; false where it cannot be started.
inline bool StartProgram(int argc, wchar_t** argv, int first, STARTUPINFOW& start, BOOL inherit,
                         PROCESS_INFORMATION& process) {
  std::wstring line;
  for (int i = first; i < argc; ++i) {
    if (i > first) line += L' ';
    line += argv[i];
  }
  start.cb = sizeof start;
  process = {};
  return CreateProcessW(argv[first], line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &start,
                        &process) != 0;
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

inline int RunProgram(int argc, wchar_t** argv, int first, STARTUPINFOW& start, BOOL inherit) {
  PROCESS_INFORMATION process{};
  if (!StartProgram(argc, argv, first, start, inherit, process)) return 3;
  return WaitForExit(process);
}
