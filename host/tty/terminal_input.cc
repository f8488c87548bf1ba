/*
 * A zero-timeout poll guards a single read, whose bytes go to the decoder with the clock's time;
 * the caller takes the decoded events out itself.
 */
#include "host/tty/terminal_input.h"

#include <cerrno>
#include <cstddef>
#include <string_view>

#include <poll.h>
#include <unistd.h>

namespace lapscope {

bool ReadWaiting(int fd, KeyDecoder& decoder, HostClock& clock) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    // POLLHUP and POLLERR go on to the read, since its result tells a hang-up.
    if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n > 0) {
      decoder.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), clock.Now());
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    return false;
  }
}

}  // namespace lapscope
