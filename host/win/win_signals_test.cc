// The Windows requests and the clock that waits on their event: a request
// raised from another thread (as the console's control handler does) ends
// a sleep at once, and once the last one is taken the event no longer
// wakes anything, so a wait sleeps again. The control handler called as
// Windows calls it: a close holds it until the run has ended.
#include "host/win/win_signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "host/host_console.h"
#include "host/win/win_clock.h"
#include "host/win/win_console.h"

namespace lapscope {
namespace {

constexpr Millis kFar = 10'000;

bool Set(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(WinSignalsTest, ARequestIsTakenOnceAndTheLastTakeQuietsTheEvent) {
  WinSignals signals;
  EXPECT_FALSE(signals.AnyPending());
  EXPECT_FALSE(Set(signals.wake()));
  signals.Raise(Request::Break);
  signals.Raise(Request::Pause);
  EXPECT_TRUE(signals.AnyPending());
  EXPECT_TRUE(Set(signals.wake()));
  // A look leaves the request, and its wake-up, as they are.
  EXPECT_TRUE(signals.Pending(Request::Break));
  EXPECT_TRUE(signals.Pending(Request::Break));
  EXPECT_FALSE(signals.Pending(Request::Resize));
  EXPECT_TRUE(Set(signals.wake()));
  EXPECT_TRUE(signals.Take(Request::Break));
  EXPECT_FALSE(signals.Pending(Request::Break));
  EXPECT_FALSE(signals.Take(Request::Break));
  EXPECT_TRUE(Set(signals.wake())) << "a request is still pending";
  EXPECT_TRUE(signals.Take(Request::Pause));
  EXPECT_FALSE(signals.AnyPending());
  EXPECT_FALSE(Set(signals.wake()));
}

TEST(WinSignalsTest, ARequestFromAnotherThreadCutsASleepShort) {
  WinSignals signals;
  WinClock clock(signals.wake());
  const Millis deadline = clock.Now() + kFar;
  std::thread raiser([&signals] {
    Sleep(20);
    signals.Raise(Request::Break);
  });
  clock.SleepUntil(deadline);
  raiser.join();
  EXPECT_LT(clock.Now(), deadline);
  EXPECT_TRUE(signals.Take(Request::Break));
}

TEST(WinSignalsTest, ASleepRunsToItsDeadlineWhenNothingComes) {
  WinSignals signals;
  WinClock clock(signals.wake());
  const Millis deadline = clock.Now() + 20;
  clock.SleepUntil(deadline);
  EXPECT_GE(clock.Now(), deadline);
}

TEST(WinSignalsTest, AWaitForAHandleEndsWhenItIsSignalled) {
  WinSignals signals;
  WinClock clock(signals.wake());
  const HANDLE ready = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_TRUE(clock.WaitFor(ready, clock.Now() + kFar));
  ResetEvent(ready);
  EXPECT_FALSE(clock.WaitFor(ready, clock.Now() + 10));
  CloseHandle(ready);
}

// The control events as Windows sends them, each on a thread of its own:
// what each requests, and whether the console is going away.
struct ControlCase {
  DWORD event;
  BOOL answer;
  std::optional<Request> request;
  bool closing;
};

TEST(WinSignalsTest, EachControlEventRequestsWhatItMeans) {
  const ControlCase cases[] = {
      {CTRL_C_EVENT, TRUE, Request::Break, false},       {CTRL_BREAK_EVENT, TRUE, Request::Break, false},
      {CTRL_CLOSE_EVENT, TRUE, Request::Close, true},    {CTRL_LOGOFF_EVENT, TRUE, Request::Close, true},
      {CTRL_SHUTDOWN_EVENT, TRUE, Request::Close, true}, {99, FALSE, std::nullopt, false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.event);
    WinSignals signals;
    signals.Install();
    BOOL answer = FALSE;
    std::thread windows([&answer, &c] { answer = WinSignals::OnControl(c.event); });
    if (c.request) WaitForSingleObject(signals.wake(), INFINITE);
    for (Request r : {Request::Break, Request::Close}) EXPECT_EQ(signals.Take(r), c.request == r);
    EXPECT_FALSE(signals.AnyPending());
    // The run's end lets a handler that holds the process go.
    signals.Uninstall();
    windows.join();
    EXPECT_EQ(answer, c.answer);
    // Marked before the handler waits: looked at once it has returned.
    EXPECT_EQ(signals.Closing(), c.closing);
  }
}

// A close of the console window while the run waits: the handler (and so
// the process, which Windows ends once it returns) is held until the run has
// ended, so that what the run writes at its end is all there.
TEST(WinSignalsTest, ACloseIsHeldUntilTheRunsEndHasWrittenItsRecord) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"rec", 0, path), 0u);
  const std::string record = "Track: V103.TRK\r\nVersion: 1.03\r\n\r\n";

  std::unique_ptr<HostConsole> host = HostConsole::Start();
  std::string seen = "(the handler never returned)";
  std::thread windows([&seen, &path] {
    WinSignals::OnControl(CTRL_CLOSE_EVENT);
    // Windows ends the process here: what the file holds now is what stays.
    seen.clear();
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    char bytes[256];
    DWORD got = 0;
    if (file != INVALID_HANDLE_VALUE && ReadFile(file, bytes, sizeof bytes, &got, nullptr))
      seen.assign(bytes, got);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  });
  // The run sleeps in a wait until the Break comes, then takes it and ends:
  // its record written out a piece at a time, the console given back.
  host->clock().SleepUntil(host->clock().Now() + kFar);
  ASSERT_TRUE(host->signals().Take(Request::Close));
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  for (char c : record) {
    DWORD put = 0;
    WriteFile(file, &c, 1, &put, nullptr);
  }
  CloseHandle(file);
  host.reset();
  windows.join();
  DeleteFileW(path);
  EXPECT_EQ(seen, record);
}

// A console that is going away gives no more keys: the closing steps of the
// run (which wait for a key after a Break) end at once, within the time
// Windows gives.
TEST(WinConsoleTest, AConsoleGoingAwayEndsTheKeys) {
  WinSignals signals;
  signals.Install();
  WinClock clock(signals.wake());
  WinConsole console(nullptr, nullptr, signals, clock);
  console.Start();
  EXPECT_FALSE(console.Ended());
  std::thread windows([] { WinSignals::OnControl(CTRL_CLOSE_EVENT); });
  WaitForSingleObject(signals.wake(), INFINITE);
  EXPECT_TRUE(signals.Take(Request::Close));
  EXPECT_TRUE(console.Ended());
  console.Wait();
  EXPECT_FALSE(console.TakeKey());
  signals.Uninstall();
  windows.join();
}

}  // namespace
}  // namespace lapscope
