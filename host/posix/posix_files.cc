/*
 * Carries out the host file operations with POSIX calls, handing results back through reference
 * parameters and turning errno into a HostStatus. Names are looked up relative to an open
 * directory, through the place that PlaceOf gives for it. Descriptors listed in directories_ as
 * search-only are asked about by their recorded path instead, and Close drops that record.
 * Descriptors from OpenAt start non-blocking and stay so until SetBlocking.
 */
#include "host/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "host/posix/file_calls.h"

namespace lapscope {

using posix::Failure;
using posix::FillStat;
using posix::Ok;
using posix::OpenRetrying;
using posix::Terminated;
using posix::TypeOfDirent;

HostStatus PosixFiles::GetCwd(std::string& path) {
  std::string buf(PATH_MAX, '\0');
  // A path may be longer than PATH_MAX: ERANGE doubles the buffer, say from 4096 to 8192 bytes,
  // and asks again.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return Failure("getcwd");
    buf.resize(buf.size() * 2);
  }
  // Cuts the unused NUL bytes off, which would otherwise count as part of the path.
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  path = std::move(buf);
  return Ok();
}

// One drive, C:, whose root is the host's root: no other letter is a drive.
HostStatus PosixFiles::DriveRoot(char letter, std::string& root) {
  if (letter != 'C') return {HostFailure::Missing, "DriveRoot"};
  root = "/";
  return Ok();
}

HostStatus PosixFiles::DriveDirectory(char, std::string&) { return {HostFailure::Missing, "DriveDirectory"}; }

// The pointer leads into directories_, so it must not be used after Close(fd) has erased the
// entry.
const PosixFiles::Directory* PosixFiles::SearchOnly(int fd) const {
  if (directories_.empty()) return nullptr;
  const auto known = directories_.find(fd);
  return known != directories_.end() && known->second.search_only ? &known->second : nullptr;
}

HostStatus PosixFiles::OpenAt(int dir, std::string_view name, HostAccess access, int& fd) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  int flags = (access == HostAccess::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const Place place = PlaceOf(dir, name);
  return OpenRetrying(place.dir, place.name, flags, 0, fd);
}

HostStatus PosixFiles::CreateAt(int dir, std::string_view name) {
  int fd = -1;
  const Place place = PlaceOf(dir, name);
  // O_EXCL makes an existing name fail, even a dangling link, so nothing already there is opened
  // or cut short. The umask narrows 0666.
  HostStatus opened = OpenRetrying(place.dir, place.name,
                                   O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666, fd);
  if (!opened.ok()) return opened;
  return Close(fd);
}

HostStatus PosixFiles::SetBlocking(int fd) {
  // OpenAt sets no status flag but O_NONBLOCK (F_SETFL leaves the access
  // mode alone): no F_GETFL needed to keep the others.
  if (::fcntl(fd, F_SETFL, 0) < 0) return Failure("fcntl F_SETFL");
  return Ok();
}

HostStatus PosixFiles::Stat(int fd, HostStat& st) {
  struct stat s {};
  if (const Directory* d = SearchOnly(fd)) {
    if (::stat(d->path.c_str(), &s) < 0) return Failure("stat");
  } else if (::fstat(fd, &s) < 0) {
    return Failure("fstat");
  }
  FillStat(s, st);
  return Ok();
}

HostStatus PosixFiles::StatAt(int dir, std::string_view name, HostStat& st) {
  struct stat s {};
  const Place place = PlaceOf(dir, name);
  if (::fstatat(place.dir, place.name.c_str(), &s, 0) < 0) return Failure("fstatat");
  FillStat(s, st);
  return Ok();
}

HostStatus PosixFiles::StatPath(std::string_view path, HostStat& st) {
  struct stat s {};
  if (::stat(Terminated(path).c_str(), &s) < 0) return Failure("stat");
  FillStat(s, st);
  return Ok();
}

HostStatus PosixFiles::EntryAt(int dir, std::string_view name, HostStat& st) {
  struct stat s {};
  const Place place = PlaceOf(dir, name);
  if (::fstatat(place.dir, place.name.c_str(), &s, AT_SYMLINK_NOFOLLOW) < 0) return Failure("fstatat");
  FillStat(s, st);
  // The link itself was examined, not its target, so a dangling link still counts as an entry
  // where StatAt would fail.
  if (S_ISLNK(s.st_mode)) st.type = HostFileType::Unknown;
  return Ok();
}

HostStatus PosixFiles::ReadDir(int dir, std::vector<HostDirEntry>& entries,
                               std::vector<HostShortName>& short_names) {
  if (ReadRefused(dir)) return {HostFailure::Refused, "open O_RDONLY"};
  // fdopendir takes the descriptor over; the caller keeps its own.
  int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Failure("fcntl F_DUPFD_CLOEXEC");
  // The duplicate shares its read position with dir. Without the rewind below, a second listing
  // would start where the first one stopped.
  DIR* d = ::fdopendir(own);
  if (d == nullptr) {
    // Taken before close(), which may overwrite errno.
    HostStatus failed = Failure("fdopendir");
    ::close(own);
    return failed;
  }
  ::rewinddir(d);
  entries.clear();
  short_names.clear();  // a POSIX file system keeps none
  int err = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; a cleared errno tells them apart.
    // After an error, entries keeps what was read so far.
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      err = errno;
      break;
    }
    entries.push_back({e->d_name, TypeOfDirent(e->d_type)});
  }
  ::closedir(d);
  return err != 0 ? Failure("readdir", err) : Ok();
}

// Ok with got at 0 means either the end of the file or nothing to read at present; the status does
// not tell which.
HostStatus PosixFiles::ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = ::pread(fd, buf, len, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  const char* call = "pread";
  // A pipe or FIFO has no positions: the offset is dropped and the next bytes in the stream are
  // read.
  if (n < 0 && errno == ESPIPE) {
    call = "read";
    do {
      n = ::read(fd, buf, len);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) {
    // A FIFO or a device opened without waiting that has nothing now.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Ok();
    return Failure(call);
  }
  got = static_cast<std::size_t>(n);
  return Ok();
}

// One call may put fewer than len bytes and still be Ok, so the caller has to look at put. Unlike
// ReadAt, a descriptor that would block is a failure here.
HostStatus PosixFiles::WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len, std::size_t& put) {
  put = 0;
  ssize_t n;
  do {
    n = ::pwrite(fd, buf, len, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  const char* call = "pwrite";
  if (n < 0 && errno == ESPIPE) {
    call = "write";
    do {
      n = ::write(fd, buf, len);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) return Failure(call);
  put = static_cast<std::size_t>(n);
  return Ok();
}

HostStatus PosixFiles::Truncate(int fd, std::int64_t length) {
  int r;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(length));
  } while (r < 0 && errno == EINTR);
  return r < 0 ? Failure("ftruncate") : Ok();
}

// The record has to go with the descriptor, since the system reuses the number: a stale one would
// have Stat answer for a new file with the old directory's path.
HostStatus PosixFiles::Close(int fd) {
  // After EINTR the descriptor is gone on Linux: closing again could hit a
  // descriptor opened meanwhile.
  if (!directories_.empty()) directories_.erase(fd);
  if (::close(fd) < 0 && errno != EINTR) return Failure("close");
  return Ok();
}

HostStatus PosixFiles::FreeBytes(int fd, std::uint64_t& bytes) {
  struct statvfs v {};
  if (const Directory* d = SearchOnly(fd)) {
    if (::statvfs(d->path.c_str(), &v) < 0) return Failure("statvfs");
  } else if (::fstatvfs(fd, &v) < 0) {
    return Failure("fstatvfs");
  }
  // Widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, too much for 32
  // bits. f_bavail leaves out the blocks kept for privileged users.
  bytes = static_cast<std::uint64_t>(v.f_bavail) * static_cast<std::uint64_t>(v.f_frsize);
  return Ok();
}

HostStatus PosixFiles::RealDirectory(std::string_view path, std::string& real) {
  char* resolved = ::realpath(Terminated(path).c_str(), nullptr);
  if (resolved == nullptr) return Failure("realpath");
  real = resolved;
  // realpath allocated the result because it was given no buffer, so it is freed here once copied.
  std::free(resolved);
  struct stat s {};
  if (::stat(real.c_str(), &s) < 0) return Failure("stat");
  // stat succeeded and set no errno, so ENOTDIR is supplied by hand.
  if (!S_ISDIR(s.st_mode)) return {HostFailure::MissingDirectory, "realpath", ENOTDIR};
  return Ok();
}

// The C library's words, as strerror gives them (thread-safe here).
std::string PosixFiles::FailureText(int code) {
  // Code 0 stands for no system error, for which the library would still return a text.
  if (code == 0) return {};
  return std::system_category().message(code);
}

}  // namespace lapscope
