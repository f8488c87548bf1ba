// The locks of a whole file: fcntl (OFD where the host has them) and flock
// alike, probed, taken and given back.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/file_calls.h"
#include "host/posix/file_locks.h"
#include "host/posix/posix_files.h"

namespace lapscope {

using posix::Failure;
using posix::kLockCalls;
using posix::Ok;

namespace {

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// A flock taken without waiting (op LOCK_SH or LOCK_EX); -1 with errno.
int TryFlock(int fd, int op) {
  int r;
  do {
    r = ::flock(fd, op | LOCK_NB);
  } while (r < 0 && errno == EINTR);
  return r;
}

// The failures of a file system that has no such locks.
bool NoLocksHere(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP; }

}  // namespace

HostStatus PosixFiles::ProbeLock(int fd, HostAccess access, bool& conflict) {
  conflict = false;
  // The fcntl probe reports classic fcntl locks and OFD locks of other open
  // files; flock locks live apart and need a probe of their own.
  struct flock lock = WholeFile(access == HostAccess::Read ? F_RDLCK : F_WRLCK);
  if (::fcntl(fd, kLockCalls.get, &lock) < 0) {
    if (!NoLocksHere(errno)) return Failure(kLockCalls.get_call);
  } else if (lock.l_type != F_UNLCK) {
    conflict = true;
    return Ok();
  }
  if (TryFlock(fd, access == HostAccess::Read ? LOCK_SH : LOCK_EX) < 0) {
    if (errno == EWOULDBLOCK) conflict = true;
    return Ok();  // a file system without flock has no flock holders either
  }
  ::flock(fd, LOCK_UN);
  return Ok();
}

HostStatus PosixFiles::TryLockExclusive(int fd, bool& busy) {
  busy = false;
  struct flock lock = WholeFile(F_WRLCK);
  int r;
  do {
    r = ::fcntl(fd, kLockCalls.set, &lock);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    if (errno == EAGAIN || errno == EACCES) {
      busy = true;
      return Ok();
    }
    // Where the file system has no such locks, the write goes out unlocked.
    if (!NoLocksHere(errno)) return Failure(kLockCalls.set_call);
  }
  // flock locks live apart from fcntl locks: a program that holds only a
  // flock must be respected as well.
  if (TryFlock(fd, LOCK_EX) == 0 || errno != EWOULDBLOCK) return Ok();  // no flock: no flock holders either
  struct flock unlock = WholeFile(F_UNLCK);
  ::fcntl(fd, kLockCalls.set, &unlock);
  // Where flock and fcntl locks are one kind (the BSDs, macOS, flock on NFS)
  // the process's own classic fcntl lock refuses its flock. The flock alone,
  // which every other lock there sees, then stands for both.
  if (!kLockCalls.of_open_file && TryFlock(fd, LOCK_EX) == 0) return Ok();
  busy = true;
  return Ok();
}

HostStatus PosixFiles::Unlock(int fd) {
  HostStatus status = Ok();
  if (::flock(fd, LOCK_UN) < 0 && !NoLocksHere(errno)) {
    status = Failure("flock LOCK_UN");
  }
  struct flock lock = WholeFile(F_UNLCK);
  if (::fcntl(fd, kLockCalls.set, &lock) < 0 && !NoLocksHere(errno)) {
    status = Failure(kLockCalls.set_call);
  }
  return status;
}

}  // namespace lapscope
