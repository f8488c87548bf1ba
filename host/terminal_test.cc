#include "host/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/extended_codes.h"
#include "host/host_console.h"
#include "host/posix_clock.h"
#include "host/testing/fake_clock.h"
#include "host/testing/poll_until.h"

namespace lapscope {
namespace {

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads what the master side has, waiting up to timeout_ms for the first byte
// (a child ends the reads sooner by its end, which hangs up the terminal).
std::string ReadMaster(int fd, int timeout_ms) {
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
void ReadMasterUntil(int fd, std::string_view text, std::string& seen) {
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

// The terminal's side of a query on the fake clock: at each wait for input
// that is not there, the next reply arrives (once the query's questions are
// out, and in a read of its own) and the time stays where it is; once all
// have come, the waits run the time to their deadlines as the fake's do.
void AnswerAtEachWait(FakeClock& clock, int master, int slave, std::vector<std::string> replies) {
  auto next = std::make_shared<std::size_t>(0);
  clock.on_sleep = [master, slave, next, replies = std::move(replies)] {
    if (*next == replies.size()) return false;
    const std::string& reply = replies[(*next)++];
    WriteAll(master, reply);
    EXPECT_TRUE(testing::PollUntil([&] { return testing::Waiting(slave) >= static_cast<int>(reply.size()); }))
        << "the reply did not arrive";
    return true;
  };
}

TEST(RawModeTest, KeysArriveAsTheyAreTyped) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | INLCR;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  const termios raw = RawModeFrom(cooked);
  EXPECT_EQ(raw.c_iflag, static_cast<tcflag_t>(IGNBRK));
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_cflag, static_cast<tcflag_t>(CS8 | CREAD));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(RawModeTest, AWaitingLfIsAnEnterWhereTheShellModeMadeOne) {
  const struct {
    tcflag_t iflag;
    bool enter;
  } cases[] = {
      {ICRNL, true},  {ICRNL | IXON, true},   {0, false},
      {INLCR, false}, {ICRNL | IGNCR, false},  // the CR was dropped, not turned into an LF
  };
  for (const auto& c : cases) {
    termios mode{};
    mode.c_iflag = c.iflag;
    EXPECT_EQ(TypedAheadLfIsEnter(mode), c.enter) << c.iflag;
  }
}

TEST_F(PtyTest, RestoreGivesBackTheExactSnapshot) {
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(SameSettings(now, RawModeFrom(mode_.snapshot())));
  EXPECT_FALSE(SameSettings(now, mode_.snapshot()));
  mode_.Restore();
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(SameSettings(now, mode_.snapshot()));
}

TEST_F(PtyTest, RawModeKeepsKeysTypedBeforeIt) {
  mode_.Restore();
  Type("ab");  // still cooked: no line yet
  mode_.MakeRaw();
  KeyDecoder decoder(true);
  std::deque<PcKey> keys;
  Type("\x1b[5;9R\x1b[?1;2c");
  FakeClock clock;
  const CursorQueryResult answer = QueryCursor(slave_, slave_, decoder, false, &keys, nullptr, 500, clock);
  EXPECT_EQ(keys, (std::deque<PcKey>{{false, 'a'}, {false, 'b'}}));
  EXPECT_EQ(answer.row, 5);
}

TEST_F(PtyTest, CursorQueryGivesUpAfterItsTimeout) {
  KeyDecoder decoder(true);
  FakeClock clock;
  const Millis before = clock.now;
  const CursorQueryResult answer = QueryCursor(slave_, slave_, decoder, false, nullptr, nullptr, 500, clock);
  EXPECT_FALSE(answer.row.has_value());
  EXPECT_FALSE(answer.fenced);
  EXPECT_EQ(clock.now - before, 500);
  EXPECT_EQ(ReadMaster(master_, 100), "\x1b[6n\x1b[c");
}

TEST_F(PtyTest, CursorQueryKeepsKeysTypedBeforeTheAnswer) {
  KeyDecoder decoder(true);
  std::deque<PcKey> keys;
  FakeClock clock;
  // The keys come in a read of their own, then the answer.
  AnswerAtEachWait(clock, master_, slave_, {"x\x1b[A", "\x1b[12;5R\x1b[?62;22c"});
  const Millis before = clock.now;
  const CursorQueryResult answer = QueryCursor(slave_, slave_, decoder, false, &keys, nullptr, 500, clock);
  EXPECT_EQ(ReadMaster(master_, 5000), "\x1b[6n\x1b[c");
  EXPECT_EQ(answer.row, 12);
  EXPECT_EQ(answer.col, 5);
  EXPECT_TRUE(answer.fenced);
  EXPECT_EQ(clock.now, before) << "the answer ends the query, not its deadline";
  EXPECT_EQ(keys, (std::deque<PcKey>{{false, 'x'}, ExtendedKey(ext::kUp)}));
}

TEST_F(PtyTest, DeviceAttributesAloneEndTheQuery) {
  Type("\x1b[?1;2c");
  KeyDecoder decoder(true);
  FakeClock clock;
  const Millis before = clock.now;
  const CursorQueryResult answer = QueryCursor(slave_, slave_, decoder, false, nullptr, nullptr, 500, clock);
  EXPECT_EQ(clock.now, before) << "no wait for the deadline";
  EXPECT_TRUE(answer.fenced);
  EXPECT_FALSE(answer.row.has_value());
}

// The style question goes between the position question and the fence, so
// that the fence still ends the query whether the terminal answers it or not.
TEST_F(PtyTest, CursorStyleIsAskedInsideTheFence) {
  struct Case {
    const char* name;
    // Each in a read of its own, while the time stands still: the escape
    // timeout never runs out between them.
    std::vector<std::string> replies;
    std::optional<int> style;
  };
  const Case cases[] = {
      {"answered", {"\x1b[5;9R\x1bP1$r2 q\x1b\\\x1b[?62c"}, 2},
      {"split across reads", {"\x1b[5;9R\x1bP1$", "r4 q\x1b", "\\\x1b[?62c"}, 4},
      {"not answered", {"\x1b[5;9R\x1b[?62c"}, std::nullopt},
      {"not understood", {"\x1b[5;9R\x1bP0$r\x1b\\\x1b[?62c"}, std::nullopt},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(true);
    std::deque<PcKey> keys;
    FakeClock clock;
    AnswerAtEachWait(clock, master_, slave_, c.replies);
    const Millis before = clock.now;
    const CursorQueryResult answer = QueryCursor(slave_, slave_, decoder, true, &keys, nullptr, 500, clock);
    EXPECT_EQ(ReadMaster(master_, 1000), "\x1b[6n\x1bP$q q\x1b\\\x1b[c") << c.name;
    EXPECT_TRUE(answer.fenced) << c.name;
    EXPECT_EQ(clock.now, before) << c.name << ": the fence ends the query";
    EXPECT_EQ(answer.row, 5) << c.name;
    EXPECT_EQ(answer.style, c.style) << c.name;
    EXPECT_TRUE(keys.empty()) << c.name;
  }
}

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

// The look that spares CheckBreak its takes: it sees every request, a
// signal's as well as a raised one, and clears none.
TEST(SignalsTest, AnyPendingSeesEveryRequestAndClearsNone) {
  Signals signals;
  signals.Install(true);
  EXPECT_FALSE(signals.AnyPending());
  for (const Request request :
       {Request::Break, Request::Pause, Request::Suspend, Request::Resize, Request::Continue}) {
    const int at = static_cast<int>(request);
    signals.Raise(request);
    EXPECT_TRUE(signals.AnyPending()) << at;
    EXPECT_TRUE(signals.AnyPending()) << at;
    EXPECT_TRUE(signals.Take(request)) << at;
    EXPECT_FALSE(signals.AnyPending()) << at;
  }
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(signals.AnyPending());
  EXPECT_TRUE(signals.Take(Request::Break));
  EXPECT_FALSE(signals.AnyPending());
  signals.Uninstall();
  signals.DrainWake();
}

// A fatal signal gives the terminal back before the process dies of it.
TEST_F(PtyTest, AFatalSignalRestoresTheTerminalAndStillKills) {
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
    raise(SIGABRT);
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
  }
  char bytes[16] = {};
  const ssize_t n = read(report[0], bytes, sizeof bytes);
  close(report[0]);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "RESET");
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(SameSettings(now, mode_.snapshot()));
}

// Forks a child on a new pseudo-terminal of rows x cols, as a UTF-8 xterm;
// master receives the other side. Returns 0 in the child, as forkpty does.
pid_t ForkInXterm(unsigned short rows, unsigned short cols, int& master) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    // Whoever runs the tests may do so in GNU screen.
    unsetenv("STY");
  }
  return child;
}

// The clock of a child on a pseudo-terminal whose other side is the test:
// while held, a wait for input lasts until input comes, however long the
// test takes to send it, and the time stands still; otherwise a wait with
// nothing to read ends at its deadline at once, as a FakeClock's does. So a
// reply is in time or late as the test decides, never as the machine's
// load does. (A held wait gives up after a generous 20 s, so that a test
// that went wrong fails instead of hanging.)
class PacedClock final : public HostClock {
 public:
  explicit PacedClock(bool held_at_start) : held(held_at_start) {}

  Millis Now() override { return now_; }
  void SleepUntil(Millis deadline) override { now_ = std::max(now_, deadline); }
  bool WaitForInput(int fd, std::optional<Millis> deadline) override {
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, held ? 20'000 : 0) > 0) return true;
    }
    if (deadline) now_ = std::max(now_, *deadline);
    return false;
  }

  bool held;

 private:
  Millis now_ = 1'000'000;
};

// The console of the child, on a paced clock; *clock is set to it.
std::unique_ptr<HostConsole> StartPaced(bool held, PacedClock** clock) {
  auto paced = std::make_unique<PacedClock>(held);
  *clock = paced.get();
  return HostConsole::Start(std::move(paced));
}

// The child's first key, over up to 300 of the keyboard's waits: held, each
// lasts until the test sends something, so a key sent late is still taken.
std::optional<PcKey> KeyWithinWaits(HostConsole& host) {
  std::optional<PcKey> key;
  for (int i = 0; i < 300 && !key; ++i) {
    key = host.keys().TakeKey();
    if (!key) host.keys().Wait();
  }
  return key;
}

// The whole start and end in a pseudo-terminal of 40 rows: the questions,
// the window below the command line, one frame, and everything given back.
TEST(HostConsoleTest, StartsAndEndsInAPseudoTerminal) {
  int master = -1;
  const pid_t child = ForkInXterm(40, 100, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    // The query waits for its answer, however long it takes.
    PacedClock* clock = nullptr;
    auto host = StartPaced(true, &clock);
    clock->held = false;
    const HostStart& start = host->start();
    CellGrid grid(start.width, 25);
    grid.At(start.start_row, 1) = Cell{0x1b, kConsoleColour};
    host->display().Present(grid, {start.start_row, 2});
    auto key = host->keys().TakeKey();
    host->control().Restore();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    const std::string line = "\r\nstart " + std::to_string(start.width) + " " +
                             std::to_string(start.start_row) + " " + std::to_string(start.start_col) +
                             " key " + std::to_string(key ? key->code : 0) +
                             (SameSettings(before, after) ? " same" : " changed") + "\r\n";
    WriteAll(STDOUT_FILENO, line);
    _exit(0);
  }
  std::string seen;
  ReadMasterUntil(master, "\x1b[?1036h\x1b[6n\x1bP$q q\x1b\\\x1b[c", seen);
  EXPECT_NE(seen.find("\x1b[?1036h\x1b[6n\x1bP$q q\x1b\\\x1b[c"), std::string::npos) << seen;
  WriteAll(master, "k\x1b[35;7R\x1b[?62c");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  // Cursor on terminal row 35: the window is rows 11 to 35, the cursor on
  // screen row 25. The ESC cell shows as its glyph, never as ESC.
  EXPECT_NE(seen.find("start 80 25 7 key 107 same"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\x1b[35;1H\xe2\x86\x90"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\x1b[0 q\x1b[r\x1b[0m\x1b[?7h\x1b[35;2H\x1b[?25h\x1b[?1036l"), std::string::npos)
      << seen;
}

// A terminal that answers the cursor query after its deadline: the late
// report is dropped, never taken for the modified F3 it looks like.
TEST(HostConsoleTest, ALateCursorReportIsNoKey) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The query's wait runs out at once; the key waits for the test.
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    clock->held = true;
    // Start() has given up on the answer: past the deadline of the query.
    WriteAll(STDOUT_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    host->control().Restore();
    const std::string line = "\r\nkey " + std::string(key && key->extended ? "extended " : "char ") +
                             std::to_string(key ? key->code : 0) + "\r\n";
    WriteAll(STDOUT_FILENO, line);
    _exit(0);
  }
  std::string seen;
  ReadMasterUntil(master, "[started]", seen);
  ASSERT_NE(seen.find("\x1b[6n\x1bP$q q\x1b\\\x1b[c"), std::string::npos);
  ASSERT_NE(seen.find("[started]"), std::string::npos) << seen;
  WriteAll(master, "\x1b[1;1Rk");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_NE(seen.find("key char 107"), std::string::npos) << seen;
}

// A terminal that takes nothing more of the output (a frozen connection):
// once its buffer is full the frames wait for room, and a SIGTERM (a Break)
// still gets through, so that the run ends instead of waiting in a write.
TEST(HostConsoleTest, ATerminalThatTakesNothingMoreDoesNotHoldOffABreak) {
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    // The query gives up at once: nobody answers it.
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    const HostStart& start = host->start();
    CellGrid grid(start.width, 25);
    for (int frame = 0; !host->signals().Take(Request::Break); ++frame) {
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= start.width; ++col) {
          grid.At(row, col) = Cell{static_cast<std::uint8_t>('A' + (frame + row + col) % 26), kConsoleColour};
        }
      }
      host->display().Present(grid, {1, 1});
      WriteAll(progress[1], "f");
    }
    host->control().Restore();
    _exit(0);
  }
  close(progress[1]);
  // The test reads none of the output: the frames stop once the terminal's
  // buffer is full.
  for (;;) {
    pollfd p{progress[0], POLLIN, 0};
    if (poll(&p, 1, 300) <= 0) {
      int waiting = 0;
      if (ioctl(master, FIONREAD, &waiting) == 0 && waiting >= 1024) break;
      continue;
    }
    char bytes[256];
    if (read(progress[0], bytes, sizeof bytes) <= 0) break;
  }
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = -1;
  const bool ended = testing::PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(progress[0]);
  close(master);
  ASSERT_TRUE(ended) << "the run still waits to write after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The output goes to another terminal than the controlling one, which is
// the keyboard (lapscope > /dev/pts/N typed in another window): the
// keyboard's terminal is asked nothing about a cursor it does not show, and
// a key typed on it before the start is the program's first key.
TEST(HostConsoleTest, OutputOnAnotherTerminalAsksTheKeyboardsTerminalNothing) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    int out_master = -1;
    int out_slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&out_master, &out_slave, nullptr, nullptr, &size) != 0) _exit(1);
    dup2(out_slave, STDOUT_FILENO);
    close(out_slave);
    // The key typed before the start is waiting (without a line end: the
    // shell's mode here takes no lines).
    termios shell{};
    tcgetattr(STDIN_FILENO, &shell);
    shell.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &shell);
    testing::PollUntil([] { return testing::Waiting(STDIN_FILENO) > 0; });
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    clock->held = true;
    WriteAll(STDERR_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    host->control().Restore();
    WriteAll(STDERR_FILENO, "\r\nkey " + std::to_string(key ? key->code : 0) + "\r\n");
    close(out_master);
    _exit(0);
  }
  WriteAll(master, "k");
  std::string seen;
  for (std::string more;
       seen.find("[started]") == std::string::npos && (more = ReadMaster(master, 10'000)).size() > 0;) {
    seen += more;
  }
  ASSERT_NE(seen.find("[started]"), std::string::npos) << seen;
  WriteAll(master, "j");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("key 107"), std::string::npos) << seen;
}

// The end sequences give back the cursor style that the terminal reported
// at start, wherever it reported it: in time, split across reads, or after
// the query's deadline (before its fence); the default where it did not, or
// where it was not asked. A stop gives it back too, and the run that goes on
// afterwards does not ask again.
//
// A part of the terminal's answer comes once the child has read the part
// before it (the first once the query is out), or late: once the start has
// given up on the query at its deadline. The child runs on a paced clock, so
// "in time" and "late" do not depend on the machine's speed.
struct StyleReply {
  bool late;
  std::string bytes;
};

struct StyleRestoreCase {
  const char* name;
  const char* term;
  const char* sty;  // STY of GNU screen, or null
  bool asked;
  std::vector<StyleReply> replies;
  std::string restore;
};

// Runs HostConsole in a child on a pseudo-terminal, answers its start query
// with the replies, types "k", and returns all that the child wrote. The
// child takes the key, shows a frame, then stops (Suspend; its process group
// is orphaned, so it goes on at once), shows one more and ends; with fatal
// it raises SIGUSR1 after the first frame instead.
std::string RunConsoleInPty(const StyleRestoreCase& c, bool fatal) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  if (child < 0) return "fork failed";
  if (child == 0) {
    setenv("TERM", c.term, 1);
    if (c.sty != nullptr) setenv("STY", c.sty, 1);
    // The query waits for an answer in time; for a late one, or none, its
    // wait runs out at once. Then the key waits for the test, and what
    // follows runs out its waits again.
    PacedClock* clock = nullptr;
    auto host = StartPaced(!c.replies.empty() && !c.replies.front().late, &clock);
    clock->held = true;
    // Past the query: its deadline has passed or its fence has come.
    WriteAll(STDOUT_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    CellGrid grid(80, 25);
    host->display().Present(grid, {24, 1});
    if (fatal) raise(SIGUSR1);
    host->control().Suspend();
    host->display().Present(grid, {24, 1});
    host->control().Restore();
    WriteAll(STDOUT_FILENO, "\r\nkey " + std::to_string(key ? key->code : 0) + "\r\n");
    _exit(0);
  }
  std::string seen;
  ReadMasterUntil(master, c.asked ? "\x1b[6n\x1bP$q q\x1b\\\x1b[c" : "\x1b[6n\x1b[c", seen);
  // The slave side tells when the child has read what came before. It is
  // closed again before the end, whose hang-up ends the reads.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(slave, 0);
  for (const StyleReply& reply : c.replies) {
    if (reply.late) {
      ReadMasterUntil(master, "[started]", seen);
      EXPECT_NE(seen.find("[started]"), std::string::npos) << c.name << ": " << seen;
    } else {
      EXPECT_TRUE(testing::WaitUntilRead(slave)) << c.name;
    }
    WriteAll(master, reply.bytes);
  }
  EXPECT_TRUE(testing::WaitUntilRead(slave)) << c.name;
  close(slave);
  WriteAll(master, "k");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return seen;
}

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const StyleRestoreCase kStyleRestoreCases[] = {
    {"answered", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1bP1$r2 q\x1b\\\x1b[?62c"}}, "\x1b[2 q"},
    {"split", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1bP1$r"}, {false, "4 q\x1b\\\x1b[?62c"}}, "\x1b[4 q"},
    {"late", "xterm", nullptr, true, {{true, "\x1b[25;1R\x1bP1$r6 q\x1b\\\x1b[?62c"}}, "\x1b[6 q"},
    {"late, fence later",
     "xterm",
     nullptr,
     true,
     {{true, "\x1b[25;1R\x1bP1$r3 q\x1b\\"}, {false, "\x1b[?62c"}},
     "\x1b[3 q"},
    {"no answer", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1b[?62c"}}, "\x1b[0 q"},
    {"silent terminal", "xterm", nullptr, true, {}, "\x1b[0 q"},
    {"Linux console", "linux", nullptr, false, {{false, "\x1b[25;1R\x1b[?6c"}}, "\x1b[?0c"},
    {"GNU screen", "screen", "1.pts-0.host", false, {{false, "\x1b[25;1R\x1b[?1;2c"}}, "\x1b[0 q"},
    {"GNU screen, TERM of its own", "xterm", "1.pts-0.host", false, {{false, "\x1b[25;1R\x1b[?1;2c"}}, "\x1b[0 q"},
};

TEST(HostConsoleTest, EveryRestoreGivesBackTheReportedCursorStyle) {
  for (const StyleRestoreCase& c : kStyleRestoreCases) {
    const std::string seen = RunConsoleInPty(c, false);
    const std::string query = c.asked ? "\x1b[6n\x1bP$q q\x1b\\\x1b[c" : "\x1b[6n\x1b[c";
    EXPECT_EQ(Count(seen, query), 1u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1bP"), c.asked ? 1u : 0u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1b[6n"), 1u) << c.name << ": " << seen;
    // The stop's restore and the end's, each with the style.
    EXPECT_EQ(Count(seen, "\x1b[r\x1b[0m\x1b[?7h"), 2u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, c.restore + "\x1b[r\x1b[0m\x1b[?7h"), 2u) << c.name << ": " << seen;
    EXPECT_NE(seen.find("key 107"), std::string::npos) << c.name << ": " << seen;
  }
}

// The fatal-signal handler writes its reset string as it was made: with the
// style reported at start, in time or late.
TEST(HostConsoleTest, AFatalSignalGivesBackTheReportedCursorStyle) {
  for (const char* name : {"answered", "late", "no answer"}) {
    const StyleRestoreCase* found = nullptr;
    for (const StyleRestoreCase& c : kStyleRestoreCases) {
      if (std::string_view(c.name) == name) found = &c;
    }
    ASSERT_NE(found, nullptr) << name;
    const std::string seen = RunConsoleInPty(*found, true);
    EXPECT_NE(seen.find(found->restore + "\0337\x1b[r\0338\x1b[0m"), std::string::npos) << name << ": " << seen;
    EXPECT_EQ(seen.find("key "), std::string::npos) << name << ": " << seen;
  }
}

}  // namespace
}  // namespace lapscope
