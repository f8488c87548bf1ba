#pragma once
// A pseudo-terminal for the tests of the host terminal's parts: its slave
// side in raw mode as the keyboard is, and reads of what the master side has.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/write_all.h"
#include "host/tty/tty_mode.h"

namespace lapscope::testing {

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads what the master side has, waiting up to timeout_ms for the first byte
// (a child ends the reads sooner by its end, which hangs up the terminal).
inline std::string ReadMaster(int fd, int timeout_ms) {
  std::string out;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, out.empty() ? timeout_ms : 50) > 0) {
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) break;
    out.append(bytes, static_cast<std::size_t>(n));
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
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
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
