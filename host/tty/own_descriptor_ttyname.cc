// The sink's own descriptor where the host has no /proc/self/fd: a terminal
// by its name.

#include <fcntl.h>
#include <unistd.h>

#include "host/tty/own_descriptor.h"

namespace lapscope {

int OwnDescriptor(int fd, const struct stat& st) {
  // POSIX names a terminal's file; a pipe has none.
  const char* path = S_ISCHR(st.st_mode) ? ttyname(fd) : nullptr;
  return path == nullptr ? -1 : open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace lapscope
