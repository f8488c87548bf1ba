// lapscope in kitty, a real terminal with the keyboard protocol, under a
// virtual X server: the keys go in as X key presses (xdotool), the screen
// comes back from kitty itself (kitty @ get-text). Ctrl+Pause gives *Break*,
// Esc is read without a timer (Esc and a key typed at once are two keys, not
// Alt with the key), Ctrl+PrtSc's copy reaches lp, and no stop leaves the
// protocol to the shell. Skipped where kitty, Xvfb or xdotool is missing, or
// where kitty cannot run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> Find(const std::string& program) {
  for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
    const fs::path path = fs::path(dir) / program;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program in a session of its own, killed with its group at the end.
// Its descriptor 3 is the writing end of pipe_out, when given; its output
// goes to log, when given.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             int* pipe_out = nullptr, const fs::path& log = {}) {
    int fds[2] = {-1, -1};
    if (pipe_out != nullptr && ::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      if (fds[1] >= 0) ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_RDWR);
      const int out = log.empty() ? null : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<char*> args;
      std::vector<std::string> a = argv, e = env;
      for (std::string& s : a) args.push_back(s.data());
      args.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& s : e) envp.push_back(s.data());
      envp.push_back(nullptr);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (fds[1] >= 0) ::close(fds[1]);
    if (pipe_out != nullptr) *pipe_out = fds[0];
  }
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!PollUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(5))) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool started() const { return pid_ > 0; }
  // False once it has ended (it is reaped then).
  bool Running() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

class KittyTest : public LapscopeE2eTest {
 protected:
  // Xvfb, and kitty in an 80x25 window running command under /bin/sh with
  // lapscope on its PATH, focused once a row shows shown. "" when it runs;
  // otherwise what went wrong, with skip set where kitty, Xvfb or xdotool
  // is missing or kitty cannot run here (no OpenGL, no font).
  std::string StartKitty(const std::string& command, const std::string& shown,
                         const std::vector<std::string>& env, bool& skip) {
    skip = true;
    const std::optional<fs::path> kitty = Find("kitty");
    const std::optional<fs::path> xvfb = Find("Xvfb");
    const std::optional<fs::path> xdotool = Find("xdotool");
    if (!kitty || !xvfb || !xdotool) return "kitty, Xvfb or xdotool is not installed";
    skip = false;
    kitty_ = *kitty;
    xdotool_ = *xdotool;
    int display_fd = -1;
    x_server_ =
        std::make_unique<Background>(std::vector<std::string>{xvfb->string(), "-displayfd", "3", "-nolisten",
                                                              "tcp", "-screen", "0", "1024x768x24"},
                                     std::vector<std::string>{}, &display_fd);
    if (!x_server_->started()) return "Xvfb did not start";
    std::string number;
    const bool told = PollUntil([&] {
      char c = 0;
      while (::read(display_fd, &c, 1) == 1 && c != '\n') number += c;
      return !number.empty() && c == '\n';
    });
    ::close(display_fd);
    if (!told) return "Xvfb told no display";
    display_ = ":" + number;
    const fs::path root = work_dir().parent_path();
    socket_ = root / "kitty.sock";
    std::vector<std::string> environment = {"PATH=" + bin_dir().string() + ":/usr/bin:/bin",
                                            "HOME=" + root.string(), "DISPLAY=" + display_, "LC_ALL=C.UTF-8"};
    environment.insert(environment.end(), env.begin(), env.end());
    terminal_ = std::make_unique<Background>(
        std::vector<std::string>{kitty->string(), "--config", "NONE", "-o", "allow_remote_control=yes",
                                 "--listen-on", "unix:" + socket_.string(), "-o", "remember_window_size=no",
                                 "-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
                                 "/bin/sh", "-c", command},
        environment, nullptr, root / "kitty.log");
    if (!terminal_->started()) return "kitty did not start";
    // A kitty that cannot run here ends at once.
    bool seen = false;
    PollUntil(
        [&] {
          if (!terminal_->Running()) return true;
          for (const std::string& row : Screen()) seen = seen || row == shown;
          return seen;
        },
        kDefaultWait, std::chrono::milliseconds(50));
    if (!seen && !terminal_->Running()) {
      skip = true;
      return "kitty cannot run here: " + ReadFile(root / "kitty.log");
    }
    if (!seen) return "kitty did not show " + shown;
    std::string window;
    const bool found = PollUntil([&] {
      RunOptions options;
      options.set_env = {{"DISPLAY", display_}};
      window = RunRedirected({xdotool_.string(), "search", "--class", "kitty"}, options).stdout_bytes;
      return !window.empty();
    });
    if (!found) return "no kitty window";
    window = window.substr(0, window.find('\n'));
    if (!X({"windowfocus", "--sync", window})) return "the window took no focus";
    return "";
  }

  // xdotool with the display.
  bool X(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {xdotool_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.set_env = {{"DISPLAY", display_}};
    return RunRedirected(argv, options).exit_status == 0;
  }
  // What kitty's window shows, row by row, blanks at the ends trimmed.
  std::vector<std::string> Screen() {
    RunOptions options;
    options.set_env = {{"DISPLAY", display_}};
    const RunResult r =
        RunRedirected({kitty_.string(), "@", "--to", "unix:" + socket_.string(), "get-text"}, options);
    std::vector<std::string> rows;
    std::istringstream in(r.stdout_bytes);
    for (std::string row; std::getline(in, row);) {
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  bool ScreenHas(const std::string& text) {
    return PollUntil(
        [&] {
          for (const std::string& row : Screen()) {
            if (row.find(text) != std::string::npos) return true;
          }
          return false;
        },
        kDefaultWait, std::chrono::milliseconds(50));
  }
  bool RowIs(const std::string& text) {
    return PollUntil(
        [&] {
          for (const std::string& row : Screen()) {
            if (row == text) return true;
          }
          return false;
        },
        kDefaultWait, std::chrono::milliseconds(50));
  }

  fs::path kitty_;
  fs::path xdotool_;
  fs::path socket_;
  std::string display_;
  // Ended in this order: kitty, then the X server.
  std::unique_ptr<Background> x_server_;
  std::unique_ptr<Background> terminal_;
};

TEST_F(KittyTest, ThePcKeysInKitty) {
  const fs::path root = work_dir().parent_path();
  const fs::path record = root / "lprecord";
  fs::create_directory(record);
  fs::create_symlink(LAPSCOPE_RECORDING_LP, bin_dir() / "lp");
  const fs::path rc = root / "rc";
  const std::string command =
      "cd " + ShellQuote(work_dir().string()) + " && lapscope; echo $? >" + ShellQuote(rc.string());
  bool skip = false;
  const std::string problem =
      StartKitty(command, std::string(kPromptLine), {"LP_RECORD=" + record.string()}, skip);
  if (skip) GTEST_SKIP() << problem;
  ASSERT_EQ(problem, "");

  // Esc erases the line, and the key typed right after it is a key of its
  // own: no timer took the two for Alt with the key.
  ASSERT_TRUE(X({"type", "--delay", "20", "abc"}));
  ASSERT_TRUE(RowIs("? abc"));
  ASSERT_TRUE(X({"key", "Escape", "x"}));
  EXPECT_TRUE(RowIs("? x")) << "Esc and x typed at once";
  ASSERT_TRUE(X({"key", "BackSpace"}));
  ASSERT_TRUE(RowIs("?"));

  // Ctrl+PrtSc: the check goes to the printer, until Ctrl+PrtSc again.
  ASSERT_TRUE(X({"key", "ctrl+Print"}));
  ASSERT_TRUE(X({"type", "--delay", "20", "v105.trk"}));
  ASSERT_TRUE(X({"key", "Return"}));
  ASSERT_TRUE(ScreenHas(std::string(kPressContinue)));
  ASSERT_TRUE(X({"key", "space"}));
  ASSERT_TRUE(ScreenHas(std::string(kPromptLine)));
  ASSERT_TRUE(X({"key", "ctrl+Print"}));
  std::string job;
  EXPECT_TRUE(PollUntil([&] {
    for (const auto& entry : fs::directory_iterator(record)) {
      if (entry.path().filename().string().rfind("job.", 0) == 0) job = ReadFile(entry.path());
    }
    return !job.empty();
  })) << "no print job";
  EXPECT_NE(job.find("Current track file: v105.trk\r\n"), std::string::npos) << job;

  // Ctrl+Pause: *Break*, then the closing wait, which a key ends.
  ASSERT_TRUE(X({"key", "ctrl+Pause"}));
  ASSERT_TRUE(ScreenHas("*Break*"));
  ASSERT_TRUE(ScreenHas("Hit any key to return to system"));
  // Keys during the closing wait's short pause are thrown away: a key now
  // and then until one ends it.
  EXPECT_TRUE(PollUntil(
      [&] {
        X({"key", "space"});
        return !ReadFile(rc).empty();
      },
      kDefaultWait, std::chrono::milliseconds(300)));
  EXPECT_EQ(ReadFile(rc), "0\n");
}

// Whatever stopped the program, kitty holds no push of the keyboard
// protocol after the run, so the shell's Ctrl+C is the byte 3 again, not
// CSI 99 ; 5 u: a SIGSTOP, which the program cannot see, and a SIGCONT; a
// SIGTSTP, which the kernel discards for the orphaned process group of a
// shell without job control, and a SIGCONT after it.
TEST_F(KittyTest, NoStopLeavesTheProtocolToTheShell) {
  const fs::path root = work_dir().parent_path();
  const fs::path ready = root / "ready";
  const fs::path keys = root / "keys";
  const std::string command = "cd " + ShellQuote(work_dir().string()) +
                              " && lapscope V105.TRK; stty raw -echo && touch " + ShellQuote(ready.string()) +
                              " && dd bs=1 count=1 2>/dev/null | od -An -tx1 >" + ShellQuote(keys.string());
  bool skip = false;
  const std::string problem = StartKitty(command, std::string(kPressExit), {}, skip);
  if (skip) GTEST_SKIP() << problem;
  ASSERT_EQ(problem, "");
  pid_t pid = 0;
  ASSERT_TRUE(PollUntil([&] { return (pid = RunningLapscope()) != 0; }));
  ASSERT_TRUE(WaitForKeyWait(pid));

  // Stopped with the terminal as it is, then continued.
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(PollUntil([&] { return ProcessState(pid) == 'T'; }));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(WaitForKeyWait(pid));

  // The terminal given back for a stop that never comes, and taken again
  // (its writes show it), then a SIGCONT.
  const long written = ProcValue(pid, "io", "wchar:");
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(PollUntil([&] { return ProcValue(pid, "io", "wchar:") > written; }));
  ASSERT_TRUE(WaitForKeyWait(pid));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(WaitForKeyWait(pid));

  ASSERT_TRUE(X({"key", "space"}));
  ASSERT_TRUE(PollUntil([&] { return fs::exists(ready); })) << "the run did not end";
  ASSERT_TRUE(X({"key", "ctrl+c"}));
  std::string got;
  EXPECT_TRUE(PollUntil([&] {
    got = ReadFile(keys);
    return !got.empty();
  }));
  EXPECT_EQ(got, " 03\n") << "Ctrl+C in the shell after the run";
}

}  // namespace
}  // namespace lapscope_e2e
