// Input that never runs dry: an interactive lapscope on a terminal of its
// own, fed without end (NUL bytes, letters, Enter) on the keyboard or
// through a pipe, while a request comes from outside. The terminal is a
// pseudo-terminal that this test drives as a terminal emulator would (it
// answers the cursor query, takes the frames in): tmux cannot type a flood.
// The program runs as a shell runs a job, in a process group of its own in
// the terminal's foreground, so that a stop stops it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

enum class Route { Keyboard, Stream };

// lapscope on a terminal of 80 x 25, fed the byte without end from the
// start: on the keyboard (the terminal's input) or on a pipe; NUL bytes on
// the stream come from /dev/zero, which no reader ever outruns.
class FloodedRun {
 public:
  FloodedRun(const std::filesystem::path& dir, Route route, char fill)
      : fill_(fill), keyboard_(route == Route::Keyboard) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave_name = ::ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    int pipe_fds[2] = {-1, -1};
    const bool zero = route == Route::Stream && fill == '\0';
    if (zero) {
      pipe_fds[0] = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
      full_ = true;
    } else if (route == Route::Stream && ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return;
    }
    int pid_pipe[2];
    if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return;

    const std::string binary = LapscopeBinary().string();
    const std::string work = dir.string();
    // Under AddressSanitizer, memory freed is held back for a while: it
    // would count as growth.
    std::vector<std::string> env = {"TERM=xterm", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + work,
                                    "ASAN_OPTIONS=quarantine_size_mb=0"};
    std::vector<char*> env_pointers;
    for (auto& e : env) env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};

    leader_ = ::fork();
    if (leader_ == 0) {
      // The session leader, as a shell is: the terminal is its controlling
      // one, and the program a job in the foreground.
      ::setsid();
      const int slave = ::open(slave_name.c_str(), O_RDWR);
      ::ioctl(slave, TIOCSCTTY, 0);
      const pid_t job = ::fork();
      if (job == 0) {
        ::signal(SIGTTOU, SIG_IGN);
        ::setpgid(0, 0);
        ::tcsetpgrp(slave, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        ::dup2(route == Route::Stream ? pipe_fds[0] : slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        if (slave > 2) ::close(slave);
        if (::chdir(work.c_str()) != 0) ::_exit(127);
        ::execve(argv[0], argv, env_pointers.data());
        ::_exit(127);
      }
      ::close(slave);
      (void)!::write(pid_pipe[1], &job, sizeof job);
      int status = 0;
      while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    }
    ::close(pid_pipe[1]);
    if (leader_ > 0 && ::read(pid_pipe[0], &job_, sizeof job_) != sizeof job_) job_ = 0;
    ::close(pid_pipe[0]);
    if (route == Route::Stream) {
      ::close(pipe_fds[0]);
      feed_ = pipe_fds[1];
    } else {
      feed_ = ::dup(master_);
    }
    // The master side shares the flag with its copy: every write to it
    // waits for room by poll.
    if (feed_ >= 0) ::fcntl(feed_, F_SETFL, ::fcntl(feed_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this] { Read(); });
    if (feed_ >= 0) feeder_ = std::thread([this] { Feed(); });
  }

  ~FloodedRun() {
    if (job_ > 0) {
      ::kill(-job_, SIGKILL);
      ::kill(-job_, SIGCONT);
    }
    if (leader_ > 0) {
      int status = 0;
      ::waitpid(leader_, &status, 0);
    }
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
    if (reader_.joinable()) reader_.join();
    for (int fd : {feed_, master_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  FloodedRun(const FloodedRun&) = delete;
  FloodedRun& operator=(const FloodedRun&) = delete;

  pid_t pid() const { return job_; }

  // The program takes the flood in, and more keeps coming than it takes:
  // it has read a good deal of it, and the feed has found the input full.
  bool Flooding() const {
    return PollUntil([this] { return full_ && ProcValue(job_, "io", "rchar:") >= 16 * 1024; });
  }

  // The terminal's output so far, without the bells.
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Whether the text came out after offset.
  bool Shows(std::string_view text, std::size_t offset = 0) {
    return PollUntil([&] {
      const std::string out = Output();
      return out.size() > offset && out.find(text, offset) != std::string::npos;
    });
  }
  bool Ended() {
    return PollUntil([this] {
      int status = 0;
      if (::waitpid(leader_, &status, WNOHANG) != leader_) return false;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      leader_ = 0;
      return true;
    });
  }
  int exit_status() const { return exit_status_; }

  // Typed at the terminal, past the flood (the master side is non-blocking,
  // as the feed that shares it).
  void Type(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(type_mutex_);
    while (!bytes.empty() && !stop_) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 20);
      }
    }
  }
  void Resize(int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

 private:
  // The terminal's side: the output taken in, the cursor query answered
  // (the cursor on row 25, then the device attributes).
  void Read() {
    std::string tail;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char bytes[16384];
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::string chunk(bytes, static_cast<std::size_t>(n));
      const std::string seen = tail + chunk;
      if (seen.find("\x1b[6n") != std::string::npos && !answered_position_) {
        answered_position_ = true;
        Type("\x1b[25;1R");
      }
      if (seen.find("\x1b[c") != std::string::npos && !answered_fence_) {
        answered_fence_ = true;
        Type("\x1b[?1;2c");
      }
      tail = seen.substr(seen.size() > 8 ? seen.size() - 8 : 0);
      std::string kept;
      for (char c : chunk) {
        if (c != '\a') kept += c;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      output_ += kept;
    }
  }

  void Feed() {
    const std::string chunk(64 * 1024, fill_);
    // A terminal still in its line mode takes a flood with no line end into
    // a line it throws away as fast as the flood comes, and the kernel's
    // worker that does so never rests: a poll of the terminal waits on that
    // worker and never returns (seen here, the program stuck in the kernel
    // at its first poll). So the keys come once the program has the terminal
    // in its own mode, as keys typed while it runs.
    if (keyboard_) {
      for (int i = 0; i < 2000 && !stop_; ++i) {
        termios mode{};
        if (::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0) break;
        ::usleep(10 * 1000);
      }
    }
    while (!stop_) {
      ssize_t n;
      {
        std::lock_guard<std::mutex> lock(type_mutex_);
        n = ::write(feed_, chunk.data(), chunk.size());
      }
      if (n >= 0) continue;
      if (errno != EAGAIN) return;
      full_ = true;
      pollfd p{feed_, POLLOUT, 0};
      ::poll(&p, 1, 20);
    }
  }

  char fill_;
  bool keyboard_;
  int master_ = -1;
  int feed_ = -1;
  pid_t leader_ = 0;
  pid_t job_ = 0;
  int exit_status_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> full_{false};
  bool answered_position_ = false;
  bool answered_fence_ = false;
  std::mutex mutex_;
  std::mutex type_mutex_;
  std::string output_;
  std::thread reader_;
  std::thread feeder_;
};

enum class Ask { Sigint, Sigterm, Sighup, Sigquit, CtrlC, Stop, Resize };

struct FloodCase {
  Route route;
  char fill;
  Ask ask;
};

std::string CaseName(const FloodCase& c) {
  static const char* const kAsks[] = {"Sigint", "Sigterm", "Sighup", "Sigquit", "CtrlC", "Stop", "Resize"};
  const std::string fill = c.fill == '\0' ? "Nul" : c.fill == '\r' ? "Enter" : "Letters";
  return std::string(c.route == Route::Keyboard ? "Keyboard" : "Stream") + fill +
         kAsks[static_cast<int>(c.ask)];
}

void PrintTo(const FloodCase& c, std::ostream* out) { *out << CaseName(c); }

class EndlessInputTest : public LapscopeE2eTest {
 protected:
  void SetUp() override {
    LapscopeE2eTest::SetUp();
    // A feed into a pipe whose reader is gone fails; it does not end the test.
    ::signal(SIGPIPE, SIG_IGN);
  }
};

class RequestWhileInputKeepsComingTest : public EndlessInputTest,
                                         public ::testing::WithParamInterface<FloodCase> {};

// A request from outside is acted on while the input keeps coming: a Break
// (each signal, Ctrl+C) ends the run with "*Break*", a stop stops it, a
// resize redraws the screen; and the screen is there to be seen meanwhile.
TEST_P(RequestWhileInputKeepsComingTest, IsActedOn) {
  const FloodCase& c = GetParam();
  FloodedRun run(work_dir(), c.route, c.fill);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.Flooding()) << "the program does not take the flood in";
  ASSERT_TRUE(run.Shows(kBanner)) << "nothing drawn under the flood\n" << run.Output();

  const std::size_t before = run.Output().size();
  switch (c.ask) {
    case Ask::Sigint: ::kill(run.pid(), SIGINT); break;
    case Ask::Sigterm: ::kill(run.pid(), SIGTERM); break;
    case Ask::Sighup: ::kill(run.pid(), SIGHUP); break;
    case Ask::Sigquit: ::kill(run.pid(), SIGQUIT); break;
    // The key on the keyboard; the terminal's interrupt where the input
    // is a pipe.
    case Ask::CtrlC: run.Type("\x03"); break;
    case Ask::Stop: ::kill(run.pid(), SIGTSTP); break;
    case Ask::Resize: run.Resize(30); break;
  }
  if (c.ask == Ask::Stop) {
    EXPECT_TRUE(PollUntil([&] { return ProcessState(run.pid()) == 'T'; })) << "not stopped";
    EXPECT_TRUE(run.Shows("\x1b[?25h", before)) << "the terminal not given back";
  } else if (c.ask == Ask::Resize) {
    EXPECT_TRUE(run.Shows(kBanner, before)) << "no redraw";
  } else {
    EXPECT_TRUE(run.Shows("*Break*", before)) << run.Output().substr(before);
    ASSERT_TRUE(run.Ended()) << "the run goes on";
    EXPECT_EQ(run.exit_status(), 0);
  }
}

std::vector<FloodCase> AllFloodCases() {
  std::vector<FloodCase> cases;
  for (Route route : {Route::Keyboard, Route::Stream}) {
    for (char fill : {'\0', 'a', '\r'}) {
      for (Ask ask :
           {Ask::Sigint, Ask::Sigterm, Ask::Sighup, Ask::Sigquit, Ask::CtrlC, Ask::Stop, Ask::Resize}) {
        // A typed Ctrl+C behind endless Enters may come at a key wait,
        // where it is an ordinary key.
        if (route == Route::Keyboard && fill == '\r' && ask == Ask::CtrlC) continue;
        cases.push_back({route, fill, ask});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Floods, RequestWhileInputKeepsComingTest, ::testing::ValuesIn(AllFloodCases()),
                         [](const ::testing::TestParamInfo<FloodCase>& param_info) {
                           return CaseName(param_info.param);
                         });

void PrintTo(Route route, std::ostream* out) { *out << (route == Route::Keyboard ? "keyboard" : "stream"); }

class ReadAheadTest : public EndlessInputTest, public ::testing::WithParamInterface<Route> {};

// The input not yet taken waits in the terminal's or the pipe's own buffer:
// a megabyte of flood (letters typed, /dev/zero read) grows the program's
// memory by nothing worth a number. A read-ahead without a bound grew by
// about three times what it read; a megabyte keeps a pseudo-terminal's slow
// flood within the wait on a loaded machine.
TEST_P(ReadAheadTest, AFloodNeverGrowsTheMemory) {
  FloodedRun run(work_dir(), GetParam(), GetParam() == Route::Keyboard ? 'a' : '\0');
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.Flooding());
  const auto read = [&run] { return ProcValue(run.pid(), "io", "rchar:"); };
  // Past what the first screens and keys allocate once.
  const long warm = read() + 512 * 1024;
  ASSERT_TRUE(PollUntil([&] { return read() >= warm; })) << "the flood was not taken in";
  const long peak_at_start = ProcValue(run.pid(), "status", "VmHWM:");
  ASSERT_GT(peak_at_start, 0);
  const long measured = read() + 1024 * 1024;
  ASSERT_TRUE(PollUntil([&] { return read() >= measured; })) << "the flood was not taken in";
  const long peak = ProcValue(run.pid(), "status", "VmHWM:");
  EXPECT_LT(peak - peak_at_start, 1024) << "kB more at the peak after 1 MB read";
}

INSTANTIATE_TEST_SUITE_P(Routes, ReadAheadTest, ::testing::Values(Route::Keyboard, Route::Stream),
                         [](const ::testing::TestParamInfo<Route>& param_info) {
                           return std::string(param_info.param == Route::Keyboard ? "Keyboard" : "Stream");
                         });

}  // namespace
}  // namespace lapscope_e2e
