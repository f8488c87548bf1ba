// The pipe where the host has pipe2: both ends close-on-exec at once.

#include "host/posix/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace lapscope {

bool OpenPipe(int fds[2], int status_flags) { return pipe2(fds, O_CLOEXEC | status_flags) == 0; }

}  // namespace lapscope
