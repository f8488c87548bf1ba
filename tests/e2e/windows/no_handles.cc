// Starts a program without standard handles, as a service or a scheduler
// may start one on Windows: STARTF_USESTDHANDLES with none of the three,
// nothing inherited. Waits for it and exits with its status.
//   no_handles.exe PROGRAM ARGS...
#include <windows.h>

#include "tests/e2e/windows/run_program.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  STARTUPINFOW start{};
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = nullptr;
  start.hStdOutput = nullptr;
  start.hStdError = nullptr;
  return RunProgram(argc, argv, 1, start, FALSE);
}
