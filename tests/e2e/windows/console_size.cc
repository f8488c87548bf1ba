// Gives a program's console a new size, as the console of Windows does when
// its window is resized: the screen buffer and its window of that many
// columns and rows (a WINDOW_BUFFER_SIZE_EVENT for the program). Wine's
// terminal console keeps the size it had at its start whatever the terminal
// does, so a test resizes both: the terminal, then the console.
//   console_size.exe run ID_FILE PROGRAM ARGS...
//       runs PROGRAM on this console, its process id in ID_FILE; exits
//       with its status
//   console_size.exe set ID_FILE COLUMNS ROWS
//       resizes the console of the process named in ID_FILE
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/windows/run_program.h"

namespace {

int Run(const wchar_t* id_file, int argc, wchar_t** argv) {
  STARTUPINFOW start{};
  PROCESS_INFORMATION process{};
  if (!StartProgram(argc, argv, 0, start, TRUE, process)) return 3;
  FILE* file = _wfopen(id_file, L"w");
  if (file != nullptr) {
    std::fprintf(file, "%lu\n", process.dwProcessId);
    std::fclose(file);
  }
  return WaitForExit(process);
}

int Set(const wchar_t* id_file, int columns, int rows) {
  FILE* file = _wfopen(id_file, L"r");
  unsigned long id = 0;
  if (file == nullptr || std::fscanf(file, "%lu", &id) != 1) return 3;
  std::fclose(file);
  FreeConsole();
  if (!AttachConsole(id)) return 4;
  const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return 5;
  const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
  const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  // The window always within the buffer: a larger buffer before its
  // window, a smaller one after it.
  bool done = false;
  if (rows >= info.dwSize.Y && columns >= info.dwSize.X) {
    done = SetConsoleScreenBufferSize(out, size) && SetConsoleWindowInfo(out, TRUE, &window);
  } else {
    done = SetConsoleWindowInfo(out, TRUE, &window) && SetConsoleScreenBufferSize(out, size);
  }
  return done ? 0 : 6;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wstring(argv[1]) == L"run") return Run(argv[2], argc - 3, argv + 3);
  if (argc == 5 && std::wstring(argv[1]) == L"set") return Set(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
  return 2;
}
