// Starts a program with a drive's current directory kept as cmd.exe keeps
// it, in the variable "=D:" of the environment, and the standard handles
// inherited. Waits for it and exits with its status.
//   drive_directory.exe D:\GAMES PROGRAM ARGS...
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argv[1][0] == L'\0' || argv[1][1] != L':') return 2;
  const wchar_t name[] = {L'=', argv[1][0], L':', L'\0'};
  if (!SetEnvironmentVariableW(name, argv[1])) return 3;
  std::wstring line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += L' ';
    line += argv[i];
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[2], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
