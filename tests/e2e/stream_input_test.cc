// Standard input as a stream of bytes, as a script or a pipe gives it: the
// same bytes give the same result however fast they come, a file is left
// where the program stopped taking from it, and a Break that comes right
// before the end of the input is not lost to that end.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

// lapscope with standard input a pipe that the test writes, standard output
// and standard error a file, in a session of its own.
class PipedRun {
 public:
  PipedRun(const std::filesystem::path& dir, const std::vector<std::string>& args) : out_(std::tmpfile()) {
    int fds[2];
    if (out_ == nullptr || ::pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string binary = LapscopeBinary().string();
    const std::string work = dir.string();
    std::vector<std::string> argv_strings = {binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = "PATH=/usr/bin:/bin";
    char* env[] = {path.data(), nullptr};
    const int out = fileno(out_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::dup2(fds[0], 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(work.c_str()) != 0) ::_exit(127);
      ::execve(argv[0], argv.data(), env);
      ::_exit(127);
    }
    ::close(fds[0]);
    in_ = fds[1];
  }
  ~PipedRun() {
    CloseInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (out_ != nullptr) std::fclose(out_);
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  pid_t pid() const { return pid_; }
  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Each byte once the program has taken the one before out of the pipe.
  bool WriteSlowly(std::string_view bytes) {
    for (char c : bytes) {
      Write(std::string_view(&c, 1));
      if (!PollUntil([this] { return Unread() == 0; }, kDefaultWait, std::chrono::microseconds(200)))
        return false;
    }
    return true;
  }
  void CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  // The exit status once the program ended (-1 when it did not in time).
  int Wait() {
    int status = 0;
    const bool ended = PollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, kDefaultWait,
                                 std::chrono::milliseconds(1));
    pid_ = 0;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const {
    std::string bytes;
    char buffer[8192];
    for (off_t offset = 0;;) {
      const ssize_t n = ::pread(fileno(out_), buffer, sizeof buffer, offset);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      offset += n;
    }
    return bytes;
  }

 private:
  int Unread() const {
    int unread = 0;
    return ::ioctl(in_, FIONREAD, &unread) == 0 ? unread : -1;
  }

  std::FILE* out_;
  int in_ = -1;
  pid_t pid_ = 0;
};

using StreamInputTest = LapscopeE2eTest;

// On a stream every byte is a key of its own: a line keeps 255 characters
// (the bytes past them ring, on the screen; the redirected output's clean
// transcript holds no bell, as the manual page says), whether the bytes
// wait all at once or come one by one.
TEST_F(StreamInputTest, ALongLineIsTheSameAtAnySpeed) {
  for (const std::size_t length : {std::size_t{256}, std::size_t{260}, std::size_t{300}}) {
    SCOPED_TRACE(std::to_string(length) + " characters");
    const std::string input = std::string(length, 'a') + "\rkquit\r";
    const RunResult at_once = RunLapscope({}, input);
    EXPECT_EQ(at_once.Describe(), "exit 0");
    const std::string out = at_once.stdout_bytes;
    EXPECT_NE(out.find("? " + std::string(255, 'a') + "\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\a'), std::string::npos) << out;

    PipedRun slow(work_dir(), {});
    ASSERT_GT(slow.pid(), 0);
    ASSERT_TRUE(slow.WriteSlowly(input));
    slow.CloseInput();
    EXPECT_EQ(slow.Wait(), 0);
    EXPECT_EQ(slow.Output(), out);
  }
}

// A file as standard input is left right after the last byte the program
// took, as head leaves it: the next command reads the rest.
TEST_F(StreamInputTest, AFileIsLeftForTheNextCommandRightAfterWhatWasTaken) {
  struct OffsetCase {
    const char* arguments;
    std::string input;
    std::string rest;
  };
  const OffsetCase kCases[] = {
      {"v105.trk", "x\rREST\n", "\rREST\n"},
      {"", "quit\rREST\n", "REST\n"},
      {"", "v105.trk\rxquit\rREST\n", "REST\n"},
  };
  for (const OffsetCase& c : kCases) {
    SCOPED_TRACE(std::string("lapscope ") + c.arguments);
    RunOptions options;
    options.stdin_bytes = c.input;
    options.working_dir = work_dir();
    const RunResult run = RunRedirected(
        {"/bin/sh", "-c", ShellQuote(LapscopeBinary().string()) + " " + c.arguments + " >/dev/null; cat"},
        options);
    EXPECT_EQ(run.Describe(), "exit 0");
    EXPECT_EQ(run.stdout_bytes, c.rest);
  }
}

// A Break requested right before the end of the input is acted on first,
// at every wait for the input: the run ends with "*Break*".
TEST_F(StreamInputTest, ABreakJustBeforeTheEndOfTheInputIsNotLost) {
  struct WaitCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* typed;  // before the wait
  };
  const WaitCase kCases[] = {
      {"the verdict's key wait", {"v105.trk"}, ""},
      {"the prompt", {}, "abc"},
      {"the not-found screen's key wait", {}, "nosuch.trk\r"},
  };
  for (const WaitCase& c : kCases) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(std::string(c.label) + ", round " + std::to_string(round));
      PipedRun run(work_dir(), c.arguments);
      ASSERT_GT(run.pid(), 0);
      run.Write(c.typed);
      ASSERT_TRUE(WaitForKeyWait(run.pid()));
      ::kill(run.pid(), SIGTERM);
      run.CloseInput();
      EXPECT_EQ(run.Wait(), 0);
      const std::string out = run.Output();
      EXPECT_TRUE(out.size() >= 7 && out.compare(out.size() - 7, 7, "*Break*") == 0) << out;
    }
  }
}

}  // namespace
}  // namespace lapscope_e2e
