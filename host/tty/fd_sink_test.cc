#include "host/tty/fd_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "host/posix/signals.h"
#include "host/testing/poll_until.h"

namespace lapscope {
namespace {

TEST(FdSinkTest, FlushHandsOverEverythingInOrder) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  std::thread reader([&] {
    char bytes[8192];
    for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
      got.append(bytes, static_cast<std::size_t>(n));
  });
  {
    FdSink sink(fds[1]);
    sink.Write("abc");
    sink.Write(std::string(70 * 1024, 'z'));
    sink.Write("def");
    sink.Flush();
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, "abc" + std::string(70 * 1024, 'z') + "def");
}

// Into a pipe the sink writes through a descriptor of its own that does
// not block: a reader that takes its time still gets every byte, in order,
// and the descriptor the program was given still blocks as it did.
TEST(FdSinkTest, IntoAPipeEverythingArrivesInOrderWithoutTouchingTheGivenDescriptor) {
  Signals signals;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string data = "abc" + std::string(300 * 1024, 'z') + "def";
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char bytes[4096];
    for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
      got.append(bytes, static_cast<std::size_t>(n));
  });
  {
    FdSink sink(fds[1], &signals);
    sink.Write("abc");
    sink.Write(std::string(300 * 1024, 'z'));
    sink.Write("def");
    sink.Flush();
  }
  EXPECT_EQ(fcntl(fds[1], F_GETFL) & O_NONBLOCK, 0);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, data);
}

// A pipe that nobody reads: the sink waits for room until a Break is
// pending, then gives up what does not fit, and from then on whatever
// would wait; the Break stays pending for the program to act on. What did
// go out is the start of what was written.
TEST(FdSinkTest, APipeNobodyReadsIsGivenUpOnceABreakIsPending) {
  Signals signals;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string data(300 * 1024, 'q');
  std::thread breaker([&] {
    // The pipe is full and the sink waits for room: then the Break comes.
    testing::PollUntil([&] { return testing::Waiting(fds[0]) >= 60000; });
    signals.Raise(Request::Break);
  });
  {
    FdSink sink(fds[1], &signals);
    sink.Write(data);
    breaker.join();
    sink.Write("more");
    sink.Flush();
    EXPECT_TRUE(signals.Pending(Request::Break));
  }
  EXPECT_TRUE(signals.Take(Request::Break));
  close(fds[1]);
  std::string got;
  char bytes[4096];
  for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;)
    got.append(bytes, static_cast<std::size_t>(n));
  close(fds[0]);
  EXPECT_GE(got.size(), 60000u);
  EXPECT_LT(got.size(), data.size());
  EXPECT_EQ(got, data.substr(0, got.size()));
}

TEST(FdSinkTest, AClosedPipeLosesTheBytesQuietly) {
  Signals signals;
  signals.Install(true);  // SIGPIPE ignored
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  FdSink sink(fds[1]);
  sink.Write("lost");
  sink.Flush();
  close(fds[1]);
  SUCCEED();
}

}  // namespace
}  // namespace lapscope
