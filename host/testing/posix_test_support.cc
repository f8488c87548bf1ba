#include "host/testing/posix_test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace lapscope::testing {

int HoldLock(const std::string& path, HeldLock kind) {
  int fd = ::open(path.c_str(), kind == HeldLock::OfdRead ? O_RDONLY : O_RDWR);
  if (fd < 0) return -1;
  int r;
  if (kind == HeldLock::FlockExclusive) {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } else {
    struct flock lock {};
    lock.l_type = kind == HeldLock::OfdRead ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    r = ::fcntl(fd, F_OFD_SETLK, &lock);
  }
  if (r < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void DropLock(int fd) { ::close(fd); }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

bool RunInChildren(int count, const std::function<int(int index)>& body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body(i));
    if (pid < 0) return false;
    children.push_back(pid);
  }
  bool all_ok = true;
  for (pid_t pid : children) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ok = false;
  }
  return all_ok;
}

}  // namespace lapscope::testing
