// The ways to a directory where the host has no O_PATH: a directory that may
// be searched but not read is known by its path.

#include <fcntl.h>
#include <sys/stat.h>

#include "host/posix/file_calls.h"
#include "host/posix/posix_files.h"

namespace lapscope {

using posix::Failure;
using posix::Ok;
using posix::OpenRetrying;
using posix::Terminated;

// Without O_PATH a directory that may be searched but not read cannot be
// opened at all. It is known by its path instead: every directory opened
// here keeps the path it was opened by (the working directory never
// changes), and one that may not be read is a stand-in descriptor whose
// lookups and stats go by that path. Every other open still goes through
// the parent's descriptor, so that a folder deeper than the longest path
// opens as before.
HostStatus PosixFiles::OpenDir(std::string_view path, int& fd) {
  const Place place{AT_FDCWD, Terminated(path)};
  return OpenDirectory(place, place.name, fd);
}

HostStatus PosixFiles::OpenDirAt(int dir, std::string_view name, int& fd) {
  const auto parent = directories_.find(dir);
  std::string path = parent == directories_.end() ? std::string() : JoinPath(parent->second.path, name);
  return OpenDirectory(PlaceOf(dir, name), std::move(path), fd);
}

HostStatus PosixFiles::OpenDirectory(const Place& place, std::string path, int& fd) {
  HostStatus r = OpenRetrying(place.dir, place.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd);
  bool search_only = false;
  if (r == HostFailure::Refused && !path.empty()) {
    // As O_PATH would: a directory opens where the way to it may be searched.
    struct stat s {};
    if (::fstatat(place.dir, place.name.c_str(), &s, 0) < 0) return Failure("fstatat");
    if (!S_ISDIR(s.st_mode)) return {HostFailure::MissingDirectory, "openat"};
    if (HostStatus stand_in = OpenRetrying(AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC, 0, fd); !stand_in.ok()) {
      return stand_in;
    }
    search_only = true;
  } else if (!r.ok()) {
    return r;
  }
  // A directory whose path is not known (below one not opened here) is
  // only looked up through; its search-only children stay refused.
  if (!path.empty()) directories_[fd] = {std::move(path), search_only};
  return Ok();
}

std::string PosixFiles::JoinPath(const std::string& dir, std::string_view name) {
  if (!name.empty() && name.front() == '/') return Terminated(name);
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

PosixFiles::Place PosixFiles::PlaceOf(int dir, std::string_view name) const {
  const auto known = directories_.find(dir);
  if (known == directories_.end() || !known->second.search_only) return {dir, Terminated(name)};
  return {AT_FDCWD, JoinPath(known->second.path, name)};
}

bool PosixFiles::ReadRefused(int dir) const { return SearchOnly(dir) != nullptr; }

}  // namespace lapscope
