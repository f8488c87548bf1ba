// The Windows requests and the clock that waits on their event: a request
// raised from another thread (as the console's control handler does) ends
// a sleep at once, and once the last one is taken the event no longer
// wakes anything, so a wait sleeps again.
#include "host/win/win_signals.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/win/win_clock.h"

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

}  // namespace
}  // namespace lapscope
