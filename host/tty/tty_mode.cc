/*
 * Reads a terminal's size and settings and switches it between raw mode and the saved settings.
 * Take comes first: MakeRaw and Restore do nothing until it has stored a descriptor and snapshot.
 * Raw mode is built from that snapshot, not from the current settings, so repeated calls don't
 * drift.
 */
#include "host/tty/tty_mode.h"

#include <sys/ioctl.h>

namespace lapscope {

TerminalSize QueryTerminalSize(int fd) {
  winsize size{};
  // A terminal whose size was never set can report zeros with success, so a zero counts as
  // failure.
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_row, size.ws_col};
}

termios RawModeFrom(const termios& snapshot) {
  termios raw = snapshot;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | BRKINT | ISTRIP | PARMRK | INPCK);
  // Ctrl+Pause on the Linux console sends a line break: not a NUL key.
  raw.c_iflag |= IGNBRK;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE masks the whole size field; it is cleared first because CS8 is ORed in.
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool TtyMode::Take(int fd) {
  if (tcgetattr(fd, &snapshot_) != 0) return false;
  fd_ = fd;
  return true;
}

void TtyMode::MakeRaw() const {
  if (fd_ < 0) return;
  const termios raw = RawModeFrom(snapshot_);
  tcsetattr(fd_, TCSANOW, &raw);
}

void TtyMode::Restore() const {
  if (fd_ >= 0) tcsetattr(fd_, TCSANOW, &snapshot_);
}

bool TypedAheadLfIsEnter(const termios& shell_mode) {
  return (shell_mode.c_iflag & ICRNL) != 0 && (shell_mode.c_iflag & IGNCR) == 0;
}

}  // namespace lapscope
