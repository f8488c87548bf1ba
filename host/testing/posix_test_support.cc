/*
 * Gives tests lock holders, child processes, whole-file reads and writes, and directory stamps
 * straight from the POSIX host. A lock is known to its caller only by a descriptor: either the
 * locked file's own, or the write end of a pipe on which a child holding the lock waits. Closing
 * that descriptor releases either kind, but a child must also be reaped, so a map shared within
 * the process ties pipe ends to children. Every descriptor from HoldLock therefore goes back
 * through DropLock.
 */
#include "host/testing/posix_test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "host/posix/posix_files.h"

namespace lapscope::testing {

namespace {

// Each attempt is non-blocking, so a lock already held elsewhere gives -1 at once. On success the
// descriptor stays open, since closing it would drop the lock.
int TakeLock(const std::string& path, HeldLock kind) {
  const bool read_only = kind == HeldLock::OfdRead || kind == HeldLock::FcntlRead;
  int fd = ::open(path.c_str(), read_only ? O_RDONLY : O_RDWR);
  if (fd < 0) return -1;
  int r = -1;
  // Zeroed start and length, counted from SEEK_SET, cover the whole file however far it grows; an
  // OFD lock also requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = read_only ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  switch (kind) {
    case HeldLock::FlockExclusive: r = ::flock(fd, LOCK_EX | LOCK_NB); break;
    case HeldLock::FlockShared: r = ::flock(fd, LOCK_SH | LOCK_NB); break;
    case HeldLock::OfdRead:
    case HeldLock::OfdWrite: r = ::fcntl(fd, F_OFD_SETLK, &lock); break;
    case HeldLock::FcntlRead:
    case HeldLock::FcntlWrite: r = ::fcntl(fd, F_SETLK, &lock); break;
    case HeldLock::Lockf: r = ::lockf(fd, F_TLOCK, 0); break;
  }
  if (r < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The children that hold a lock, by the descriptor whose close lets go.
std::map<int, pid_t>& Holders() {
  static std::map<int, pid_t> holders;
  return holders;
}

// A child takes the lock and holds it until the pipe it waits on closes.
int HoldLockInChild(const std::string& path, HeldLock kind) {
  // The child reports one byte through ready: 1 when it has the lock, 0 when not. Nothing is ever
  // written to hold; its end of file is the signal to let go.
  int ready[2];
  int hold[2];
  if (::pipe(ready) != 0) return -1;
  if (::pipe(hold) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(hold[1]);
    // The child has closed its own copy of the write end first, or its read below would never see
    // end of file.
    const char taken = TakeLock(path, kind) >= 0 ? 1 : 0;
    ssize_t n = ::write(ready[1], &taken, 1);
    char byte;
    while (n > 0 && ::read(hold[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char taken = 0;
  // A child that dies before reporting makes the read return 0, which counts as failure too.
  const bool ok = pid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
  ::close(ready[0]);
  if (!ok) {
    ::close(hold[1]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return -1;
  }
  Holders()[hold[1]] = pid;
  return hold[1];
}

}  // namespace

int HoldLock(const std::string& path, HeldLock kind) {
  // Where the host's own locks are the classic ones, those of this process
  // are its own to the layer: another process holds them.
  constexpr bool kClassicLocksAreOwn = !LAPSCOPE_HAVE_OFD_LOCKS;
  if (kClassicLocksAreOwn &&
      (kind == HeldLock::FcntlRead || kind == HeldLock::FcntlWrite || kind == HeldLock::Lockf)) {
    return HoldLockInChild(path, kind);
  }
  return TakeLock(path, kind);
}

const char* HeldLockName(HeldLock kind) {
  switch (kind) {
    case HeldLock::OfdRead: return "OfdRead";
    case HeldLock::OfdWrite: return "OfdWrite";
    case HeldLock::FlockExclusive: return "FlockExclusive";
    case HeldLock::FlockShared: return "FlockShared";
    case HeldLock::FcntlRead: return "FcntlRead";
    case HeldLock::FcntlWrite: return "FcntlWrite";
    case HeldLock::Lockf: return "Lockf";
  }
  return "?";
}

// The close must come before the wait, because the child exits only on that end of file. Its entry
// is then erased, as the descriptor's number can be reused.
void DropLock(int fd) {
  ::close(fd);
  const auto holder = Holders().find(fd);
  if (holder == Holders().end()) return;
  ::waitpid(holder->second, nullptr, 0);
  Holders().erase(holder);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AppendFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool RunInChildren(int count, const std::function<int(int index)>& body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
    // buffers.
    if (pid == 0) ::_exit(body(i));
    if (pid < 0) return false;
    children.push_back(pid);
  }
  bool all_ok = true;
  for (pid_t pid : children) {
    int status = 0;
    // A child killed by a signal fails as well, and the loop goes on so that the rest are still
    // reaped.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ok = false;
  }
  return all_ok;
}

void SetBack(const std::string& dir, int seconds) {
  std::filesystem::last_write_time(
      dir, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

std::vector<HostStat> StampsDownTo(const std::string& dir) {
  PosixFiles posix;
  std::vector<HostStat> stamps;
  std::filesystem::path p = "/";
  for (const std::filesystem::path& part : std::filesystem::path(dir).relative_path()) {
    // The stat comes before the part is added, so for /tmp/a the list holds / and /tmp, not /tmp/a
    // itself.
    HostStat st;
    posix.StatPath(p.string(), st);
    stamps.push_back(st);
    p /= part;
  }
  return stamps;
}

bool SameStamps(const std::vector<HostStat>& a, const std::vector<HostStat>& b) {
  // Lists of different lengths compare unequal. The qualified name picks the comparison of two
  // single stats, which this function's name would otherwise hide.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), lapscope::SameStamps);
}

}  // namespace lapscope::testing
