// The clock that stamps the host's files, where the host has the coarse
// real-time clock.

#include <time.h>

#include "host/posix/posix_files.h"

namespace lapscope {

HostTime PosixFiles::Now() {
  struct timespec ts {};
  // The kernel stamps a change by this clock as it stood at the last tick,
  // or later where a file system takes a finer stamp: read now, it is never
  // ahead of a later change's stamp, so that a folder's stamps settle one
  // tick (4 ms at 250 Hz) after its change instead of a guessed margin.
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec)};
}

}  // namespace lapscope
