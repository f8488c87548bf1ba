// The sink's own descriptor through /proc/self/fd, which opens a pipe or a
// terminal of the program's again.

#include <fcntl.h>

#include <string>

#include "host/tty/own_descriptor.h"

namespace lapscope {

int OwnDescriptor(int fd, const struct stat& st) {
  (void)st;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace lapscope
