/*
 * Gives each end-to-end test a private directory tree, runs the program there with redirected
 * streams or in a tmux terminal, and watches the running process through /proc. SetUp builds the
 * tree and stores its paths, which the other fixture methods use, so a derived fixture that
 * overrides SetUp calls this one first. To send a key at the right moment, PressAtKeyWait finds
 * the process by binary and working directory, then waits until it blocks for input. The free
 * helpers need only a pid, a path or a session.
 */
#include "e2e_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <system_error>

#include "host/testing/poll_until.h"
#include "host/testing/proc_file.h"

namespace lapscope_e2e {

std::filesystem::path LapscopeBinary() { return LAPSCOPE_BINARY; }
std::filesystem::path SamplesDir() { return LAPSCOPE_SAMPLES; }

namespace {

// lapscope reaches its working directory through the DOS names of the
// path's components. A name that is no valid short name gets an alias whose
// number depends on its siblings, and tests running side by side add and
// remove siblings all the time: so every component made here is a valid
// short name of its own (upper-case letters and digits, at most eight), and
// the aliases of the path never shift under a running test.
std::filesystem::path MakeTestRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  base /= "LSE2E";
  std::error_code error;
  std::filesystem::create_directories(base, error);
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  // The pid is mixed in so that test processes running side by side draw different names even if
  // the seed repeats.
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    // The array's size counts its closing NUL, so 37 - 1 leaves the 36 usable characters.
    for (int i = 0; i < 8; ++i) name += kChars[random() % (sizeof kChars - 1)];
    std::filesystem::path candidate = base / name;
    // mkdir tests and claims the name in one step: it fails on an existing directory, so two tests
    // that draw the same name never share one. After 100 failures the empty path makes SetUp fail.
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
  }
  return {};
}

}  // namespace

void LapscopeE2eTest::SetUp() {
  root_ = MakeTestRoot();
  ASSERT_FALSE(root_.empty()) << "cannot make a temporary directory";
  work_dir_ = root_ / "work";
  bin_dir_ = root_ / "bin";
  std::filesystem::create_directory(work_dir_);
  std::filesystem::create_directory(bin_dir_);
  for (const auto& name : kSampleTracks) {
    std::error_code error;
    std::filesystem::copy_file(SamplesDir() / name, work_dir_ / name, error);
    ASSERT_FALSE(error) << "copying sample " << name << ": " << error.message();
  }
  std::filesystem::create_symlink(LapscopeBinary(), bin_dir_ / "lapscope");
  ASSERT_TRUE(std::filesystem::exists(LapscopeBinary()))
      << "the binary under test is missing: " << LapscopeBinary();
}

void LapscopeE2eTest::TearDown() {
  // Empty when SetUp could not make a root, so there is nothing to remove.
  if (root_.empty()) return;
  std::error_code ignored;
  // Removes the link in bin, not the binary it points to.
  std::filesystem::remove_all(root_, ignored);
}

RunResult LapscopeE2eTest::RunLapscope(const std::vector<std::string>& args,
                                       std::optional<std::string> stdin_bytes) {
  std::vector<std::string> argv = {LapscopeBinary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.stdin_bytes = std::move(stdin_bytes);
  options.working_dir = work_dir_;
  return RunRedirected(argv, options);
}

std::unique_ptr<TmuxSession> LapscopeE2eTest::StartSession(int columns, int rows) {
  SessionOptions options;
  options.columns = columns;
  options.rows = rows;
  options.working_dir = work_dir_;
  options.path_dir = bin_dir_;
  auto session = std::make_unique<TmuxSession>(options);
  if (!session->started()) {
    // A fatal assertion cannot be used in a function that returns a value, so the test goes on and
    // the caller has to check for nullptr.
    ADD_FAILURE() << "tmux did not come up with a shell prompt\n" << session->last_snapshot().Dump();
    return nullptr;
  }
  return session;
}

bool LapscopeE2eTest::WorkFileExists(const std::string& name) const {
  return std::filesystem::exists(work_dir_ / name);
}

std::string LapscopeE2eTest::ReadWorkFile(const std::string& name) const {
  // A missing file and an empty one both read as ""; WorkFileExists tells them apart.
  std::ifstream in(work_dir_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LapscopeE2eTest::WriteWorkFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(work_dir_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// Whether the process is blocked in poll(fds, n, -1) or ppoll(fds, n, NULL,
// ...): the system call and its arguments, as /proc/<pid>/syscall has them.
bool BlockedWithoutDeadline(pid_t pid) {
  long number = -1;
  unsigned long long fds = 0, count = 0, timeout = 0;
  const std::string text = lapscope::testing::ReadProcFile(pid, "syscall");
  // A process that is not inside a system call gives fewer than four values here, and so does an
  // empty text; neither counts as blocked.
  if (std::sscanf(text.c_str(), "%ld %llx %llx %llx", &number, &fds, &count, &timeout) != 4) return false;
#ifdef SYS_poll  // the newer ports (arm64, riscv64) have ppoll alone
  // The timeout is an int in a wider register, so only its low 32 bits count: 0xffffffff and
  // 0xffffffffffffffff both mean -1.
  if (number == SYS_poll) return static_cast<int>(timeout & 0xffffffffu) == -1;
#endif
  // Here the third argument is a pointer to the timeout, and null means no deadline.
  if (number == SYS_ppoll) return timeout == 0;
  return false;
}

}  // namespace

char ProcessState(pid_t pid) {
  const std::string stat = lapscope::testing::ReadProcFile(pid, "stat");
  // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // the one to trust: in "42 (a) b) S 1" the state S stands two characters after it.
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

long ProcValue(pid_t pid, const char* file, const std::string& label) {
  std::istringstream in(lapscope::testing::ReadProcFile(pid, file));
  for (std::string word; in >> word;) {
    // The label must match a whole word, colon included: "VmHWM: 5120 kB" gives 5120.
    if (word == label) {
      long value = -1;
      in >> value;
      return value;
    }
  }
  return -1;
}

bool WaitForKeyWait(pid_t pid, std::chrono::milliseconds timeout) {
  // Signal 0 only asks whether the process exists. Its end also stops the polling, to save the
  // rest of the timeout, so the second check is what tells a key wait from an exit.
  return PollUntil([pid] { return ::kill(pid, 0) != 0 || BlockedWithoutDeadline(pid); }, timeout,
                   std::chrono::milliseconds(1)) &&
         ::kill(pid, 0) == 0;
}

int OpenFifoWhenRead(const std::filesystem::path& fifo, std::chrono::milliseconds timeout) {
  int fd = -1;
  // Without a reader the open fails at once with ENXIO.
  if (!PollUntil([&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, timeout,
                 std::chrono::milliseconds(1))) {
    return -1;
  }
  return fd;
}

pid_t LapscopeE2eTest::RunningLapscope() const {
  std::error_code error;
  // The exe link names the resolved file, even for a program started through the link in bin, so
  // the binary's path is resolved too.
  const std::filesystem::path binary = std::filesystem::canonical(LapscopeBinary(), error);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    // A process may end during the scan or deny access to its links. The failed read gives an
    // empty path, which would equal an unresolved binary, hence the separate error check.
    if (std::filesystem::read_symlink(entry.path() / "exe", link_error) != binary || link_error) continue;
    if (std::filesystem::read_symlink(entry.path() / "cwd", link_error) != work_dir_ || link_error) continue;
    return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

bool LapscopeE2eTest::PressAtKeyWait(TmuxSession& tmux, const std::string& key) const {
  pid_t pid = 0;
  // The shell may not have started the program yet, so the pid is polled for. Each of the two
  // waits has a full timeout of its own.
  if (!PollUntil([&] { return (pid = RunningLapscope()) != 0; }, kDefaultWait)) return false;
  if (!WaitForKeyWait(pid)) return false;
  tmux.SendKeys({key});
  return true;
}

bool WaitForStatus(TmuxSession& tmux, std::chrono::milliseconds timeout) {
  return tmux.WaitFor(
      [](const PaneSnapshot& pane) {
        for (const auto& row : pane.rows) {
          // Matches at column one only. A status left on the screen by an earlier command matches
          // as well.
          if (row.rfind("rc=", 0) == 0) return true;
        }
        return false;
      },
      timeout);
}

}  // namespace lapscope_e2e
