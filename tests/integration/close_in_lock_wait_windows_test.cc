// The console closed while the write-out of the log waits for another
// program's lock, as Windows does it: the control handler called on a
// thread of its own with CTRL_CLOSE_EVENT, against the host's console, the
// file layer on real files and CheckBreak in the wait, wired as the program
// wires them. Once the handler returns, Windows ends the process: what the
// log holds then is what stays.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "errors/check_break.h"
#include "errors/error_codes.h"
#include "errors/run_time_error.h"
#include "files/file_layer.h"
#include "host/host_console.h"
#include "host/testing/fakes.h"
#include "host/win/win_files.h"
#include "host/win/win_signals.h"
#include "tests/integration/no_listing.h"

namespace lapscope {
namespace {

std::string ReadAll(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(no file)";
  std::string bytes(256, '\0');
  DWORD got = 0;
  if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

struct Case {
  const char* name;
  bool lock_goes;  // once the close has come, or never
  std::uint16_t error;
  const char* log;
};

// The wait runs its course: the lock that goes lets the record be written,
// the one that never goes refuses it after the wait's 2 s, the log as it
// was; either way the next step ends the run as a Break, and the handler,
// held until the run has ended, returns after the log is what it stays.
TEST(CloseInLockWait, TheWaitRunsItsCourseAndTheHandlerWaitsForItsEnd) {
  const Case cases[] = {
      {"the lock goes", true, 0, "old\r\nnew\r\n"},
      {"the lock never goes", false, Number(ErrorCode::PermissionDenied), "old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wchar_t base[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, base), 0u);
    const std::wstring folder =
        std::wstring(base) + L"lapscope-close-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring log = folder + L"\\RESULTS.TXT";
    {
      const HANDLE h = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD put = 0;
      WriteFile(h, "old\r\n", 5, &put, nullptr);
      CloseHandle(h);
    }
    wchar_t saved[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    std::unique_ptr<HostConsole> host = HostConsole::Start();
    WinFiles win_files;
    testing::NoListing listing;
    FileLayer files(win_files, host->clock(), listing, true);
    FakeDisplay display;
    FakeByteSink sink;
    FakeKeySource keys;
    Console console(ConsoleSetup{OutputRoute::Stream, InputRoute::Stream, 80, {1, 1}}, display, sink, keys);
    CheckBreak check_break(host->signals(), console, host->control());

    files.OpenFile("RESULTS.TXT", 2, OpenMode::TextAppend);
    files.WriteLine(2, "new");
    // Another program's lock on the whole log.
    const HANDLE other = CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED held{};
    ASSERT_TRUE(
        LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &held));
    bool locked = true;

    std::thread windows;
    std::string seen = "(the handler never returned)";
    files.SetInLockWait([&] {
      if (!windows.joinable()) {
        windows = std::thread([&seen, &log] {
          WinSignals::OnControl(CTRL_CLOSE_EVENT);
          seen = ReadAll(log);
        });
      }
      // The other program lets go once the close has come.
      if (c.lock_goes && locked && host->signals().Pending(Request::Close)) {
        OVERLAPPED un{};
        UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &un);
        locked = false;
      }
      check_break.InWait();
    });

    std::uint16_t error = 0;
    bool broke_in_the_wait = false;
    try {
      files.CloseFile(2);
    } catch (const RunTimeError& e) {
      error = e.number();
    } catch (const ProgramEnd&) {
      broke_in_the_wait = true;
    }
    EXPECT_FALSE(broke_in_the_wait);
    EXPECT_EQ(error, c.error);
    bool broke_next = false;
    try {
      check_break();
    } catch (const ProgramEnd& end) {
      broke_next = end.kind == ProgramEnd::Kind::Break;
    }
    EXPECT_TRUE(broke_next) << "the close was not acted on at the next step";
    files.CloseAll();
    if (locked) {
      OVERLAPPED un{};
      UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &un);
    }
    CloseHandle(other);
    // The run's end: the console given back, the handler let go.
    host.reset();
    if (windows.joinable()) windows.join();
    EXPECT_EQ(seen, c.log);
    SetCurrentDirectoryW(saved);
    DeleteFileW(log.c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

}  // namespace
}  // namespace lapscope
