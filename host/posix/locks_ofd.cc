// Locks owned by the open file: a close of another descriptor of the same
// file leaves them, and a probe sees the program's own.

#include <fcntl.h>

#include "host/posix/file_locks.h"

namespace lapscope::posix {

const LockCalls kLockCalls = {F_OFD_GETLK, F_OFD_SETLK, "fcntl F_OFD_GETLK", "fcntl F_OFD_SETLK", true};

}  // namespace lapscope::posix
