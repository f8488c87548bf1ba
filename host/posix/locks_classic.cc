// The classic locks of the process, where the host has no locks owned by the
// open file: any close of the file in the process gives them back.

#include <fcntl.h>

#include "host/posix/file_locks.h"

namespace lapscope::posix {

const LockCalls kLockCalls = {F_GETLK, F_SETLK, "fcntl F_GETLK", "fcntl F_SETLK", false};

}  // namespace lapscope::posix
