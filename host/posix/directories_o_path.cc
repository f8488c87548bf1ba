// The ways to a directory where the host has O_PATH: a directory that may be
// searched but not read is opened for its names alone.

#include <fcntl.h>

#include "host/posix/file_calls.h"
#include "host/posix/posix_files.h"

namespace lapscope {

using posix::Failure;
using posix::OpenRetrying;
using posix::Terminated;

namespace {

// A directory that may be searched but not read opens for its names alone
// (O_PATH): lookups and stats inside it work, a read of it is refused.
HostStatus OpenDirectoryAt(int dir, const std::string& name, int& fd) {
  HostStatus r = OpenRetrying(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd);
  if (r == HostFailure::Refused) {
    HostStatus searched = OpenRetrying(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC, 0, fd);
    if (searched.ok()) return searched;
  }
  return r;
}

}  // namespace

HostStatus PosixFiles::OpenDir(std::string_view path, int& fd) {
  return OpenDirectoryAt(AT_FDCWD, Terminated(path), fd);
}

HostStatus PosixFiles::OpenDirAt(int dir, std::string_view name, int& fd) {
  return OpenDirectoryAt(dir, Terminated(name), fd);
}

PosixFiles::Place PosixFiles::PlaceOf(int dir, std::string_view name) const {
  return {dir, Terminated(name)};
}

bool PosixFiles::ReadRefused(int dir) const {
  const int flags = ::fcntl(dir, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

}  // namespace lapscope
