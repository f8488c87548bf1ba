#include "host/posix/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host/testing/pty.h"

namespace lapscope {
namespace {

using testing::PtyTest;
using testing::SameSettings;

struct SignalCase {
  int sig;
  Request request;
};

TEST(SignalsTest, SignalsBecomeRequestsAndWakeTheWait) {
  const SignalCase cases[] = {
      {SIGINT, Request::Break},  {SIGTERM, Request::Break},   {SIGHUP, Request::Break},
      {SIGQUIT, Request::Break}, {SIGTSTP, Request::Suspend}, {SIGWINCH, Request::Resize},
  };
  Signals signals;
  signals.Install(true);
  for (const SignalCase& c : cases) {
    ASSERT_EQ(raise(c.sig), 0);
    pollfd p{signals.wake_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1) << strsignal(c.sig);
    signals.DrainWake();
    EXPECT_TRUE(signals.Take(c.request)) << strsignal(c.sig);
    EXPECT_FALSE(signals.Take(c.request)) << strsignal(c.sig);
  }
  ASSERT_EQ(raise(SIGPIPE), 0);  // ignored: still here
  signals.Uninstall();
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(SignalsTest, RaiseWakesTheWaitToo) {
  Signals signals;
  signals.Raise(Request::Pause);
  pollfd p{signals.wake_fd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_TRUE(signals.Take(Request::Pause));
}

// The looks that spare CheckBreak its takes: AnyPending sees every request,
// a signal's as well as a raised one, and Pending the one asked for alone;
// neither clears it.
TEST(SignalsTest, AnyPendingAndPendingSeeEveryRequestAndClearNone) {
  Signals signals;
  signals.Install(true);
  EXPECT_FALSE(signals.AnyPending());
  for (int at = 0; at < kRequestCount; ++at) {
    const Request request = static_cast<Request>(at);
    signals.Raise(request);
    EXPECT_TRUE(signals.AnyPending()) << at;
    EXPECT_TRUE(signals.AnyPending()) << at;
    for (int other = 0; other < kRequestCount; ++other) {
      EXPECT_EQ(signals.Pending(static_cast<Request>(other)), other == at) << at << " " << other;
    }
    EXPECT_TRUE(signals.Pending(request)) << at;
    EXPECT_TRUE(signals.Take(request)) << at;
    EXPECT_FALSE(signals.Pending(request)) << at;
    EXPECT_FALSE(signals.AnyPending()) << at;
  }
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(signals.AnyPending());
  EXPECT_TRUE(signals.Take(Request::Break));
  EXPECT_FALSE(signals.AnyPending());
  signals.Uninstall();
  signals.DrainWake();
}

// A fatal signal gives the terminal back before the process dies of it:
// every signal whose default action ends the process and that is no
// request, the real-time ones too.
class FatalSignalTest : public PtyTest {
 protected:
  void ExpectEachRestoresTheTerminalAndStillKills(std::initializer_list<int> fatal);
};

void FatalSignalTest::ExpectEachRestoresTheTerminalAndStillKills(std::initializer_list<int> fatal) {
  for (const int sig : fatal) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      Signals signals;
      Signals::SetFatalTermios(slave_, mode_.snapshot());
      Signals::SetFatalReset(report[1], "RESET");
      signals.Install(true);
      raise(sig);
      _exit(0);
    }
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << strsignal(sig);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig) << strsignal(sig);
    }
    char bytes[16] = {};
    const ssize_t n = read(report[0], bytes, sizeof bytes);
    close(report[0]);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "RESET") << strsignal(sig);
    termios now{};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_TRUE(SameSettings(now, mode_.snapshot())) << strsignal(sig);
  }
}

TEST_F(FatalSignalTest, AFatalSignalRestoresTheTerminalAndStillKills) {
  ExpectEachRestoresTheTerminalAndStillKills(
      {SIGABRT, SIGSEGV, SIGUSR1, SIGALRM, SIGTRAP, SIGIO, SIGRTMIN, SIGRTMIN + 1});
}

// Apart, because qemu-user keeps the highest real-time signals of its
// target for itself: the cross presets leave this one out.
TEST_F(FatalSignalTest, TheLastRealTimeSignalRestoresTheTerminalAndStillKills) {
  ExpectEachRestoresTheTerminalAndStillKills({SIGRTMAX});
}

}  // namespace
}  // namespace lapscope
