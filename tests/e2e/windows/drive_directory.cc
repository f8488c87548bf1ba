// Starts a program with a drive's current directory kept as cmd.exe keeps
// it, in the variable "=D:" of the environment, and the standard handles
// inherited. Waits for it and exits with its status.
//   drive_directory.exe D:\GAMES PROGRAM ARGS...
#include <windows.h>

#include "tests/e2e/windows/run_program.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argv[1][0] == L'\0' || argv[1][1] != L':') return 2;
  const wchar_t name[] = {L'=', argv[1][0], L':', L'\0'};
  if (!SetEnvironmentVariableW(name, argv[1])) return 3;
  STARTUPINFOW start{};
  return RunProgram(argc, argv, 2, start, TRUE);
}
