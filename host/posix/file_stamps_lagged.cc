// The clock that stamps the host's files, where the host has no coarse
// real-time clock: the real time, less the lag a file system's own clock
// may have.

#include <time.h>

#include <cstdint>

#include "host/posix/posix_files.h"

namespace lapscope {

HostTime PosixFiles::Now() {
  struct timespec ts {};
  // A file system may stamp by a clock that lags the real time by up to a
  // tick of its own.
  constexpr std::int64_t kStampLag = 20'000'000;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::int64_t nanos = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec - kStampLag;
  return {nanos / 1'000'000'000, nanos % 1'000'000'000};
}

}  // namespace lapscope
