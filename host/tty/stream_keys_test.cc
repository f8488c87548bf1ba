#include "host/tty/stream_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "host/posix/posix_clock.h"
#include "host/posix/signals.h"
#include "host/posix/write_all.h"
#include "host/testing/fake_clock.h"
#include "host/tty/fd_sink.h"

namespace lapscope {
namespace {

TEST(StreamKeysTest, EveryByteIsACharacterKeyUntilTheEnd) {
  Signals signals;
  PosixClock clock(&signals);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  WriteAll(fds[1], std::string("A\x00\xff\r", 4));
  close(fds[1]);
  StreamKeys keys(fds[0], clock);
  std::string got;
  for (int spins = 0; spins < 100 && !keys.Ended(); ++spins) {
    if (auto key = keys.TakeKey()) {
      EXPECT_FALSE(key->extended);
      got += static_cast<char>(key->code);
    } else {
      keys.Wait();
    }
  }
  EXPECT_TRUE(keys.Ended());
  EXPECT_EQ(got, std::string("A\x00\xff\r", 4));
  close(fds[0]);
}

// A file as standard input: at most a few kilobytes are read ahead, and the
// end of the run leaves it right after the last byte taken as a key (a
// discard drops none of it for the next reader), so that the next command
// reads the rest.
TEST(StreamKeysTest, AFileIsLeftRightAfterTheLastByteTaken) {
  FakeClock clock;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  WriteAll(fd, "quit\r" + std::string(100'000, 'r'));
  struct OffsetCase {
    int taken;
    bool discard;
  };
  for (const OffsetCase c :
       {OffsetCase{0, false}, OffsetCase{5, false}, OffsetCase{5000, false}, OffsetCase{5, true}}) {
    SCOPED_TRACE(std::to_string(c.taken) + (c.discard ? " taken, then a discard" : " taken"));
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    {
      StreamKeys keys(fd, clock);
      for (int i = 0; i < c.taken; ++i) ASSERT_TRUE(keys.TakeKey().has_value());
      EXPECT_LE(lseek(fd, 0, SEEK_CUR), c.taken + 4096) << "read too far ahead";
      if (c.discard) keys.Discard();
    }
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), c.taken);
  }
  std::fclose(file);
}

// A program that feeds standard input and waits for the output of what it
// sent would wait for ever if the output sat in a buffer during the read.
TEST(StreamKeysTest, TheOutputIsHandedOverBeforeEachReadOfTheStream) {
  FakeClock clock;
  int in[2];
  int out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  FdSink sink(out[1]);
  StreamKeys keys(in[0], clock, &sink);
  sink.Write("Press a key");
  WriteAll(in[1], "k");
  ASSERT_TRUE(keys.TakeKey().has_value());
  char got[32] = {};
  pollfd p{out[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 0), 1);
  ASSERT_EQ(read(out[0], got, sizeof got), 11);
  EXPECT_EQ(std::string(got, 11), "Press a key");
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

}  // namespace
}  // namespace lapscope
