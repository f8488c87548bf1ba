// The errno values as the kinds of failure the file layer tells apart, and
// the helpers every file of PosixFiles shares.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/posix/file_calls.h"

namespace lapscope {

// Turns what system calls report into the file layer's own terms: errno into a HostFailure, a mode
// or d_type into a HostFileType, a struct stat into a HostStat. OpenRetrying ties in the first of
// these, since a failed openat goes through Failure to FailureOfErrno. Errno values without a case
// of their own end as Failed.
HostFailure FailureOfErrno(int err) {
  switch (err) {
    case 0: return HostFailure::None;
    case ENOENT: return HostFailure::Missing;
    case ENOTDIR:
    case ELOOP: return HostFailure::MissingDirectory;
    case EEXIST: return HostFailure::Exists;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second case label for it would not compile.
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EDEADLK: return HostFailure::Locked;
    case EROFS: return HostFailure::ReadOnly;
    case ENOSPC:
    case EDQUOT: return HostFailure::NoSpace;
    case EFBIG: return HostFailure::TooLarge;
    case EMLINK: return HostFailure::TooManyLinks;
    case EINVAL:
    case EOVERFLOW: return HostFailure::OutOfRange;
    case ENOMEM: return HostFailure::NoMemory;
    case EMFILE:
    case ENFILE: return HostFailure::NoDescriptors;
    // Refused also steers control: opening a directory tries its search-only way on this result
    // alone, so an errno moved into or out of this group changes when that happens.
    case EACCES:
    case EPERM:
    case EISDIR: return HostFailure::Refused;
    default: return HostFailure::Failed;
  }
}

namespace posix {

namespace {

HostFileType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return HostFileType::Regular;
  if (S_ISDIR(mode)) return HostFileType::Directory;
  return HostFileType::Other;
}

}  // namespace

HostFileType TypeOfDirent(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return HostFileType::Regular;
    case DT_DIR: return HostFileType::Directory;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: return HostFileType::Other;
    // A link's entry does not tell the type of its target.
    default: return HostFileType::Unknown;  // DT_LNK, DT_UNKNOWN
  }
}

void FillStat(const struct stat& s, HostStat& st) {
  st.dev = static_cast<std::uint64_t>(s.st_dev);
  st.ino = static_cast<std::uint64_t>(s.st_ino);
  st.type = TypeOfMode(s.st_mode);
  st.size = static_cast<std::int64_t>(s.st_size);
  st.mtime = {static_cast<std::int64_t>(s.st_mtim.tv_sec), static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
  st.ctime = {static_cast<std::int64_t>(s.st_ctim.tv_sec), static_cast<std::int64_t>(s.st_ctim.tv_nsec)};
}

// On failure fd is overwritten with -1, whatever it held before.
HostStatus OpenRetrying(int dir, const std::string& name, int flags, mode_t mode, int& fd) {
  do {
    fd = ::openat(dir, name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? Failure("openat") : Ok();
}

}  // namespace posix
}  // namespace lapscope
