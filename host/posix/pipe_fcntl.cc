// The pipe where the host has no pipe2: pipe, then fcntl on each end.

#include <fcntl.h>
#include <unistd.h>

#include "host/posix/pipe.h"

namespace lapscope {

bool OpenPipe(int fds[2], int status_flags) {
  // No pipe2: another thread's exec in between could inherit the ends; the
  // program runs one thread.
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 ||
        (status_flags != 0 && fcntl(fds[i], F_SETFL, status_flags) != 0)) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
  }
  return true;
}

}  // namespace lapscope
