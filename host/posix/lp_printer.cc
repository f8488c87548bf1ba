#include "host/posix/lp_printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/posix/pipe.h"

extern char** environ;

namespace lapscope {
namespace {

// How often a wait for lp looks again.
constexpr Millis kLookInterval = 2;
// A write-out to lp is tried once this much waits in the program (and
// before every key wait), not for every byte.
constexpr std::size_t kWriteOutSize = 4096;

// LPDEST, else PRINTER; empty for the system's default.
std::string Destination() {
  for (const char* name : {"LPDEST", "PRINTER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// Starts lp reading its job from the pipe's reading end. Its standard output
// and error go to /dev/null: the terminal is the program's screen. It runs
// in a process group of its own, so that what the terminal sends to the
// program's group (a hang-up) does not cut the job short, and with the
// signal dispositions and mask a program expects.
pid_t StartLp(int job_input) {
  const std::string destination = Destination();
  char lp[] = "lp";
  char dash_d[] = "-d";
  std::string dest = destination;
  char* argv[] = {lp, destination.empty() ? nullptr : dash_d, dest.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, job_input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  if (posix_spawnp(&pid, lp, &actions, &attr, argv, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Reaps pid when it has exited (or is no child of ours any more); *failed
// tells whether it failed: ended by a signal or with a status other than 0.
bool Exited(pid_t pid, bool* failed = nullptr) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (failed != nullptr) *failed = got == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return got == pid || (got < 0 && errno == ECHILD);
}

// Sends sig to the process group that lp leads, and to lp itself, which may
// have left that group: the blocking reap below waits for lp alone.
void SignalLp(pid_t pid, int sig) {
  kill(-pid, sig);
  kill(pid, sig);
}

// Kills the process group that lp leads, and lp, and reaps lp.
void KillAndReap(pid_t pid) {
  SignalLp(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

LpPrinter::~LpPrinter() { Finish(); }

bool LpPrinter::BreakPending() const { return signals_ != nullptr && signals_->Pending(Request::Break); }

PrinterState LpPrinter::BeginJob() {
  Reap();
  if (job_) return PrinterState::Ready;
  int fds[2];
  if (!OpenPipe(fds, 0)) return PrinterState::NotReady;
  lp_ = StartLp(fds[0]);
  close(fds[0]);
  pipe_ = fds[1];
  job_ = true;
  if (lp_ < 0 || fcntl(pipe_, F_SETFL, O_NONBLOCK) != 0) {
    Abandon(true, false);
    return PrinterState::NotReady;
  }
  return PrinterState::Ready;
}

PrinterState LpPrinter::Write(std::string_view bytes) {
  if (!job_) return PrinterState::NotReady;
  if (failed_) {
    Abandon(false, false);
    return PrinterState::Fault;
  }
  backlog_ += bytes;
  if (taken_ && backlog_.size() < kWriteOutSize) return PrinterState::Ready;
  if (!Drain()) {
    const bool began = taken_;
    Abandon(!began, false);
    return began ? PrinterState::Fault : PrinterState::NotReady;
  }
  if (!taken_) {
    const FirstBytes first = AwaitFirstBytes();
    if (first == FirstBytes::NotTaken) {
      Abandon(true, false);
      return PrinterState::NotReady;
    }
    taken_ = first == FirstBytes::Taken;
  }
  if (backlog_.size() > kBacklogLimit) {
    Abandon(false, false);
    return PrinterState::Fault;
  }
  return PrinterState::Ready;
}

bool LpPrinter::Drain() {
  while (!backlog_.empty()) {
    const ssize_t n = write(pipe_, backlog_.data(), backlog_.size());
    if (n > 0) {
      backlog_.erase(0, static_cast<std::size_t>(n));
      in_pipe_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EPIPE: lp has gone (SIGPIPE is ignored by the program).
    return n < 0 && errno == EAGAIN;
  }
  return true;
}

LpPrinter::FirstBytes LpPrinter::AwaitFirstBytes() {
  const Millis deadline = clock_.Now() + kReadyTimeout;
  for (;;) {
    int unread = 0;
    // Where the pipe cannot tell what it still holds, the job counts as taken.
    if (ioctl(pipe_, FIONREAD, &unread) != 0 || static_cast<std::size_t>(unread) < in_pipe_) {
      return FirstBytes::Taken;
    }
    if (Exited(lp_)) {
      lp_ = -1;  // reaped
      return FirstBytes::NotTaken;
    }
    if (BreakPending()) return FirstBytes::BreakPending;
    const Millis now = clock_.Now();
    if (now >= deadline) return FirstBytes::NotTaken;
    clock_.SleepUntil(std::min(deadline, now + kLookInterval));
  }
}

void LpPrinter::Push() {
  if (!job_ || failed_) return;
  if (!Drain()) {
    failed_ = true;
    return;
  }
  if (lp_ >= 0 && Exited(lp_)) {
    // An lp that ended before its job did failed it, whatever its status.
    failed_ = true;
    lp_ = -1;  // reaped
  }
}

void LpPrinter::EndJob() {
  if (!job_) return;
  // A failure that no Write is left to tell, or a backlog that lp did not
  // take in time: the job is lost.
  bool lost = failed_;
  if (!failed_) {
    const Millis deadline = clock_.Now() + kEndTimeout;
    while (!backlog_.empty()) {
      if (!Drain()) {
        lost = true;
        break;
      }
      const Millis now = clock_.Now();
      if (backlog_.empty()) break;
      if (now >= deadline || BreakPending()) {
        lost = true;
        break;
      }
      pollfd p{pipe_, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(std::min<Millis>(deadline - now, 50)));
    }
  }
  if (lost) ++lost_jobs_;
  Abandon(false, !lost);
}

void LpPrinter::Finish() {
  EndJob();
  const Millis end_by = clock_.Now() + kEndTimeout;
  for (EndedLp& e : ended_) {
    if (!e.stopping) e.deadline = end_by;
  }
  for (;;) {
    Reap();
    if (ended_.empty()) return;
    const Millis now = clock_.Now();
    // A Break cuts the wait for lp short, not its grace after SIGTERM.
    const bool hurry = BreakPending();
    Millis next = now + kLookInterval;
    std::erase_if(ended_, [&](EndedLp& e) {
      if (!e.stopping && (hurry || now >= e.deadline)) {
        SignalLp(e.pid, SIGTERM);
        e.stopping = true;
        e.deadline = now + kStopGrace;
      } else if (e.stopping && now >= e.deadline) {
        KillAndReap(e.pid);
        if (e.counts) ++lost_jobs_;
        return true;
      }
      next = std::min(next, e.deadline);
      return false;
    });
    if (!ended_.empty()) clock_.SleepUntil(next);
  }
}

void LpPrinter::Abandon(bool stop_lp, bool counts) {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (lp_ >= 0) {
    if (stop_lp) SignalLp(lp_, SIGTERM);
    ended_.push_back({lp_, counts, stop_lp, clock_.Now() + kStopGrace});
  }
  lp_ = -1;
  backlog_.clear();
  in_pipe_ = 0;
  job_ = taken_ = failed_ = false;
  Reap();
}

void LpPrinter::Reap() {
  std::erase_if(ended_, [this](const EndedLp& e) {
    bool failed = false;
    if (!Exited(e.pid, &failed)) return false;
    if (failed && e.counts) ++lost_jobs_;
    return true;
  });
}

}  // namespace lapscope
