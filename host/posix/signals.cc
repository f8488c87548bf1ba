/*
 * Turns signals into one atomic flag per request, set by a handler and cleared by Take(), with a
 * non-blocking pipe that ends a wait in poll(). Install() saves the dispositions it replaces in
 * numbered slots, and Uninstall() must walk the same lists in the same order to put them back. The
 * fatal path uses globals of its own, each guarded by an atomic that reads as "none" while the
 * data changes. All of this is shared by the whole process, so a second instance would overwrite
 * the first one's state.
 */
#include "host/posix/signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "host/posix/pipe.h"

namespace lapscope {
namespace {

// An atomic built on a lock could deadlock when a handler interrupts the code that holds the lock.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::array<std::atomic<bool>, kRequestCount> g_requests{};
std::atomic<int> g_wake_write{-1};

// The fatal path reads these from a handler: filled before it is installed
// (or the length published last), never freed.
char g_reset[256];
std::atomic<int> g_reset_len{0};
std::atomic<int> g_reset_fd{-1};
termios g_snapshot;
std::atomic<int> g_snapshot_fd{-1};

constexpr int kRequestSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};
// Caught only with a terminal in use: a continue after a stop takes the
// terminal again.
constexpr int kTerminalSignals[] = {SIGCONT};
// Every other signal whose default action ends the process: the terminal
// is given back before it does. The real-time ones (SIGRTMIN to SIGRTMAX,
// known at run time) too.
constexpr int kFatalSignals[] = {SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL, SIGABRT, SIGUSR1,   SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGPWR,  SIGSTKFLT, SIGTRAP, SIGIO};
// Sums the lists, so a signal added to one of them gets its slot in g_saved.
constexpr std::size_t kSignalCount = std::size(kRequestSignals) + std::size(kIgnoredSignals) +
                                     std::size(kTerminalSignals) + std::size(kFatalSignals);
struct sigaction g_saved[kSignalCount];
// Indexed by signal number, as the real-time range is not a compile-time constant.
struct sigaction g_saved_real_time[_NSIG];

std::size_t Index(Request request) { return static_cast<std::size_t>(request); }

// A signal without a case of its own becomes Break.
Request RequestOf(int sig) {
  switch (sig) {
    case SIGTSTP: return Request::Suspend;
    case SIGWINCH: return Request::Resize;
    case SIGCONT: return Request::Continue;
    default: return Request::Break;
  }
}

void Wake() {
  const int fd = g_wake_write.load();
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already wakes the wait.
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
}

extern "C" void OnRequestSignal(int sig) {
  // write() may change errno, and the interrupted code may be about to read it.
  const int saved_errno = errno;
  // The flag comes before the byte, so whoever the byte wakes finds the request.
  g_requests[Index(RequestOf(sig))].store(true);
  Wake();
  errno = saved_errno;
}

extern "C" void OnFatalSignal(int sig) {
  // Only async-signal-safe calls: write, tcsetattr, raise. The disposition
  // is already back to the default (SA_RESETHAND), and SA_NODEFER lets the
  // raise act at once.
  const int fd = g_reset_fd.load();
  const int len = g_reset_len.load();
  if (fd >= 0 && len > 0) {
    [[maybe_unused]] const ssize_t n = write(fd, g_reset, static_cast<std::size_t>(len));
  }
  const int tty = g_snapshot_fd.load();
  // TCSANOW does not wait for pending output, which might never drain.
  if (tty >= 0) tcsetattr(tty, TCSANOW, &g_snapshot);
  raise(sig);
}

void SetAction(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, old);
}

}  // namespace

Signals::Signals() {
  int fds[2];
  // Non-blocking for both ends: a handler cannot hang on a full pipe, nor DrainWake() on an empty
  // one. Without a pipe the flags still work.
  if (OpenPipe(fds, O_NONBLOCK)) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  for (auto& flag : g_requests) flag.store(false);
  g_wake_write.store(wake_write_);
}

Signals::~Signals() {
  Uninstall();
  // After the handlers are gone and before the close, so that no wake-up byte goes to a descriptor
  // number since reused.
  g_wake_write.store(-1);
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

void Signals::Install(bool terminal_in_use) {
  // A second pass would save our own handlers as the dispositions to restore.
  if (installed_) return;
  installed_ = true;
  terminal_in_use_ = terminal_in_use;
  int slot = 0;
  for (int sig : kRequestSignals) SetAction(sig, OnRequestSignal, SA_RESTART, &g_saved[slot++]);
  for (int sig : kIgnoredSignals) SetAction(sig, SIG_IGN, 0, &g_saved[slot++]);
  if (!terminal_in_use_) return;
  for (int sig : kTerminalSignals) SetAction(sig, OnRequestSignal, SA_RESTART, &g_saved[slot++]);
  for (int sig : kFatalSignals)
    SetAction(sig, OnFatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER), &g_saved[slot++]);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    SetAction(sig, OnFatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER), &g_saved_real_time[sig]);
}

void Signals::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  int slot = 0;
  for (int sig : kRequestSignals) sigaction(sig, &g_saved[slot++], nullptr);
  for (int sig : kIgnoredSignals) sigaction(sig, &g_saved[slot++], nullptr);
  if (!terminal_in_use_) return;
  for (int sig : kTerminalSignals) sigaction(sig, &g_saved[slot++], nullptr);
  for (int sig : kFatalSignals) sigaction(sig, &g_saved[slot++], nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &g_saved_real_time[sig], nullptr);
}

// Reads and clears in one step, so a signal arriving between the two is not lost. Several arrivals
// before a Take() count as one.
bool Signals::Take(Request request) { return g_requests[Index(request)].exchange(false); }

bool Signals::Pending(Request request) const { return g_requests[Index(request)].load(); }

bool Signals::AnyPending() const {
  return std::any_of(g_requests.begin(), g_requests.end(),
                     [](const std::atomic<bool>& flag) { return flag.load(); });
}

void Signals::Raise(Request request) {
  g_requests[Index(request)].store(true);
  Wake();
}

void Signals::DrainWake() {
  if (wake_read_ < 0) return;
  char bytes[64];
  // Ends when the empty pipe returns -1. Drain before taking the flags: the other way round, a
  // signal in between would lose its byte and the next wait would sleep.
  while (read(wake_read_, bytes, sizeof bytes) > 0) {
  }
}

void Signals::StopSelf() {
  SetAction(SIGTSTP, SIG_DFL, 0, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  // A blocked SIGTSTP would only stay pending, and the process would run on.
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Here again after SIGCONT.
  if (installed_) SetAction(SIGTSTP, OnRequestSignal, SA_RESTART, nullptr);
}

void Signals::SetFatalReset(int out_fd, std::string_view reset) {
  // Length 0 keeps the handler from writing a half-copied string; the real length is stored last.
  g_reset_len.store(0);
  const std::size_t len = std::min(reset.size(), sizeof g_reset);
  if (len > 0) std::memcpy(g_reset, reset.data(), len);
  g_reset_fd.store(out_fd);
  g_reset_len.store(static_cast<int>(len));
}

void Signals::SetFatalTermios(int tty_fd, const termios& snapshot) {
  g_snapshot_fd.store(-1);
  g_snapshot = snapshot;
  g_snapshot_fd.store(tty_fd);
}

}  // namespace lapscope
