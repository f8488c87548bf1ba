#pragma once
// The bytes a terminal holds, read without blocking into the key decoder.

#include <cstddef>

#include "host/host_clock.h"
#include "host/tty/key_decoder.h"

namespace lapscope {

// The most keys the program holds that it has not taken: while as many
// wait, nothing more is read, so that a flood of keys waits in the
// terminal's own queue and never grows the program.
inline constexpr std::size_t kHeldKeysBound = 1024;

// One read of what is waiting on fd (a few kilobytes at most), without
// blocking; nothing on a hang-up. Returns false once the terminal hung up
// (read gives 0 or fails for good).
bool ReadWaiting(int fd, KeyDecoder& decoder, HostClock& clock);

}  // namespace lapscope
