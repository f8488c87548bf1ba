#pragma once
// The bytes a terminal holds, read without blocking into the key decoder.

#include "host/host_clock.h"
#include "host/key_decoder.h"

namespace lapscope {

// Bytes that are waiting on fd, without blocking; nothing on a hang-up.
// Returns false once the terminal hung up (read gives 0 or fails for good).
bool ReadWaiting(int fd, KeyDecoder& decoder, HostClock& clock);

}  // namespace lapscope
