#pragma once
// The one way a test gets a pseudo-terminal, of the host's parts and end to
// end alike: opened, or a child forked onto it, of a size; reads of what
// the master side has; and, for the host terminal's parts, a fixture whose
// slave side is in raw mode as the keyboard is.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/write_all.h"
#include "host/tty/tty_mode.h"

namespace lapscope::testing {

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

inline winsize SizeOf(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

// A pseudo-terminal of rows x columns; false when none could be had.
inline bool OpenPty(int rows, int columns, int& master, int& slave) {
  winsize size = SizeOf(rows, columns);
  return openpty(&master, &slave, nullptr, nullptr, &size) == 0;
}

// A child on a new pseudo-terminal of rows x columns, its controlling
// terminal and standard streams; in the parent the master side. As fork:
// 0 in the child, -1 when none could be had.
inline pid_t ForkOnPty(int rows, int columns, int& master) {
  winsize size = SizeOf(rows, columns);
  return forkpty(&master, nullptr, nullptr, &size);
}

// One read of what the master side has, appended to out, waiting up to
// timeout_ms for it: false once the terminal hung up (the child's end).
inline bool ReadSome(int fd, int timeout_ms, std::string& out) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char bytes[4096];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  if (n <= 0) return false;
  out.append(bytes, static_cast<std::size_t>(n));
  return true;
}

// Reads what the master side has, waiting up to timeout_ms for the first byte
// (a child ends the reads sooner by its end, which hangs up the terminal).
inline std::string ReadMaster(int fd, int timeout_ms) {
  std::string out;
  for (std::size_t had = 0; ReadSome(fd, out.empty() ? timeout_ms : 50, out) && out.size() > had;) {
    had = out.size();
  }
  return out;
}

// Reads on from the master side until what was read holds text (or ten
// seconds pass without output, or the child ends).
inline void ReadMasterUntil(int fd, std::string_view text, std::string& seen) {
  for (std::string more; seen.find(text) == std::string::npos && !(more = ReadMaster(fd, 10'000)).empty();) {
    seen += more;
  }
}

// A pseudo-terminal whose slave side is in raw mode, as the keyboard is.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenPty(40, 80, master_, slave_));
    ASSERT_TRUE(mode_.Take(slave_));
    mode_.MakeRaw();
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  void Type(std::string_view bytes) { WriteAll(master_, bytes); }

  int master_ = -1;
  int slave_ = -1;
  TtyMode mode_;
};

}  // namespace lapscope::testing
