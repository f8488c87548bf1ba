#include "host/posix/pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace lapscope {

bool OpenPipe(int fds[2], int status_flags) {
#if LAPSCOPE_HAVE_PIPE2
  return pipe2(fds, O_CLOEXEC | status_flags) == 0;
#else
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
#endif
}

}  // namespace lapscope
