// The contract of HostClock, held against the fake clock that the layers
// above are tested with and against the real one on CLOCK_MONOTONIC and
// poll(): the same cases for both, so that the fake cannot drift from the
// clock the program runs on. The real clock's deadlines are a few
// milliseconds away: these cases wait for real.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "host/host_clock.h"
#include "host/posix/posix_clock.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"
#include "host/testing/fake_clock.h"

namespace lapscope {
namespace {

constexpr Millis kShort = 20;
// Far enough that a sleep which ran to it would show; a sleep cut short
// returns long before.
constexpr Millis kFar = 10'000;

// A clock and a way to make a signal's wake-up end its next sleep.
class ClockRig {
 public:
  virtual ~ClockRig() = default;
  virtual HostClock& clock() = 0;
  // A signal comes while the next sleep waits.
  virtual void WakeNextSleep() = 0;
};

class FakeRig : public ClockRig {
 public:
  FakeRig() {
    clock_.on_sleep = [this] {
      const bool wake = wake_;
      wake_ = false;
      return wake;
    };
  }
  HostClock& clock() override { return clock_; }
  void WakeNextSleep() override { wake_ = true; }

 private:
  FakeClock clock_;
  bool wake_ = false;
};

// The real clock, woken by the signals' wake-up as the program's is; a
// request raised is what a signal's handler does.
class PosixRig : public ClockRig {
 public:
  HostClock& clock() override { return clock_; }
  void WakeNextSleep() override { signals_.Raise(Request::Break); }

 private:
  Signals signals_;
  PosixClock clock_{&signals_};
};

// A pipe whose read side the clock waits on.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read_end() const { return fds_[0]; }
  void Send(const std::string& bytes) const { WriteAll(fds_[1], bytes); }
  void HangUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

struct Implementation {
  const char* name;
  std::unique_ptr<ClockRig> (*make)();
};

void PrintTo(const Implementation& i, std::ostream* out) { *out << i.name; }

class HostClockContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { rig_ = GetParam().make(); }
  HostClock& clock() { return rig_->clock(); }

  std::unique_ptr<ClockRig> rig_;
  Pipe pipe_;
};

TEST_P(HostClockContract, NowNeverGoesBack) {
  Millis before = clock().Now();
  for (int i = 0; i < 3; ++i) {
    clock().SleepUntil(clock().Now() + 1);
    const Millis now = clock().Now();
    EXPECT_GE(now, before);
    before = now;
  }
}

TEST_P(HostClockContract, ASleepLastsToItsDeadline) {
  const Millis deadline = clock().Now() + kShort;
  clock().SleepUntil(deadline);
  EXPECT_GE(clock().Now(), deadline);
}

TEST_P(HostClockContract, ASleepToADeadlineThatHasPassedReturnsAtOnce) {
  const Millis start = clock().Now();
  clock().SleepUntil(start - kFar);
  EXPECT_LT(clock().Now(), start + kFar);
}

TEST_P(HostClockContract, ASignalsWakeUpCutsASleepShort) {
  const Millis deadline = clock().Now() + kFar;
  rig_->WakeNextSleep();
  clock().SleepUntil(deadline);
  EXPECT_LT(clock().Now(), deadline);
}

TEST_P(HostClockContract, AWaitForInputEndsAtOnceWhenInputIsThere) {
  pipe_.Send("k");
  const Millis deadline = clock().Now() + kFar;
  EXPECT_TRUE(clock().WaitForInput(pipe_.read_end(), deadline));
  EXPECT_LT(clock().Now(), deadline);
  // Without a deadline too: the input ends it.
  EXPECT_TRUE(clock().WaitForInput(pipe_.read_end(), std::nullopt));
}

TEST_P(HostClockContract, AWaitForInputThatComesNotEndsAtItsDeadline) {
  const Millis deadline = clock().Now() + kShort;
  EXPECT_FALSE(clock().WaitForInput(pipe_.read_end(), deadline));
  EXPECT_GE(clock().Now(), deadline);
}

TEST_P(HostClockContract, AHangUpEndsAWaitForInputAsInputDoes) {
  pipe_.HangUp();
  const Millis deadline = clock().Now() + kFar;
  EXPECT_TRUE(clock().WaitForInput(pipe_.read_end(), deadline));
  EXPECT_LT(clock().Now(), deadline);
}

TEST_P(HostClockContract, WithoutADescriptorAWaitForInputIsASleep) {
  const Millis deadline = clock().Now() + kShort;
  EXPECT_FALSE(clock().WaitForInput(-1, deadline));
  EXPECT_GE(clock().Now(), deadline);
}

TEST_P(HostClockContract, ASignalsWakeUpCutsAWaitForInputShort) {
  const Millis deadline = clock().Now() + kFar;
  rig_->WakeNextSleep();
  EXPECT_FALSE(clock().WaitForInput(pipe_.read_end(), deadline));
  EXPECT_LT(clock().Now(), deadline);
  // Without a deadline the wake-up is all that ends it.
  rig_->WakeNextSleep();
  EXPECT_FALSE(clock().WaitForInput(pipe_.read_end(), std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(
    FakeAndReal, HostClockContract,
    ::testing::Values(Implementation{"Fake", [] { return std::unique_ptr<ClockRig>(new FakeRig()); }},
                      Implementation{"Posix", [] { return std::unique_ptr<ClockRig>(new PosixRig()); }}),
    [](const ::testing::TestParamInfo<Implementation>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace lapscope
