#pragma once
// Time as the program waits in it: a monotonic clock, and sleeps that end at
// a deadline or earlier. Every deadline, retry and pause above the host asks
// this clock, so that a test runs time with a fake one. (The time that file
// stamps are compared with is HostFiles::Now(): real time, as file times are.)

#include <cstdint>
#include <optional>

namespace lapscope {

// Milliseconds of the monotonic clock, from an arbitrary start.
using Millis = std::int64_t;

class HostClock {
 public:
  virtual ~HostClock() = default;

  virtual Millis Now() = 0;

  // Sleeps until Now() reaches deadline. A signal's wake-up cuts the sleep
  // short; the signal's request stays for its check.
  virtual void SleepUntil(Millis deadline) = 0;

  // Sleeps as SleepUntil does (without a deadline: until something happens),
  // and also ends when fd has input or hung up. True when it has.
  virtual bool WaitForInput(int fd, std::optional<Millis> deadline) = 0;
};

}  // namespace lapscope
