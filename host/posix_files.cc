#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

namespace lapscope {

HostFailure FailureOfErrno(int err) {
  switch (err) {
    case 0: return HostFailure::None;
    case ENOENT: return HostFailure::Missing;
    case ENOTDIR:
    case ELOOP: return HostFailure::MissingDirectory;
    case EEXIST: return HostFailure::Exists;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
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
    case EACCES:
    case EPERM:
    case EISDIR: return HostFailure::Refused;
    default: return HostFailure::Failed;
  }
}

namespace {

HostStatus Ok() { return {}; }

// The failure of `call` as errno tells it; read right after the call.
HostStatus Failure(const char* call, int err) { return {FailureOfErrno(err), call, err}; }
HostStatus Failure(const char* call) { return Failure(call, errno); }

// The names the layer above hands down are byte strings without a NUL.
std::string Terminated(std::string_view s) { return std::string(s); }

HostFileType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return HostFileType::Regular;
  if (S_ISDIR(mode)) return HostFileType::Directory;
  return HostFileType::Other;
}

HostFileType TypeOfDirent(unsigned char d_type) {
  switch (d_type) {
    case DT_REG: return HostFileType::Regular;
    case DT_DIR: return HostFileType::Directory;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: return HostFileType::Other;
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

HostStatus OpenRetrying(int dir, const std::string& name, int flags, mode_t mode, int& fd) {
  do {
    fd = ::openat(dir, name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? Failure("openat") : Ok();
}

// Locks owned by the open file where the host has them: a close of another
// descriptor of the same file leaves them, and a probe sees the program's
// own. Elsewhere the classic locks of the process.
#if LAPSCOPE_HAVE_OFD_LOCKS
constexpr int kGetLock = F_OFD_GETLK;
constexpr int kSetLock = F_OFD_SETLK;
constexpr const char* kGetLockCall = "fcntl F_OFD_GETLK";
constexpr const char* kSetLockCall = "fcntl F_OFD_SETLK";
#else
constexpr int kGetLock = F_GETLK;
constexpr int kSetLock = F_SETLK;
constexpr const char* kGetLockCall = "fcntl F_GETLK";
constexpr const char* kSetLockCall = "fcntl F_SETLK";
#endif

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

HostStatus PosixFiles::GetCwd(std::string& path) {
  std::string buf(PATH_MAX, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return Failure("getcwd");
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  path = std::move(buf);
  return Ok();
}

#if LAPSCOPE_HAVE_O_PATH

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

#else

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

#endif

const PosixFiles::Directory* PosixFiles::SearchOnly(int fd) const {
  if (directories_.empty()) return nullptr;
  const auto known = directories_.find(fd);
  return known != directories_.end() && known->second.search_only ? &known->second : nullptr;
}

HostStatus PosixFiles::OpenAt(int dir, std::string_view name, HostAccess access, int& fd) {
  int flags = (access == HostAccess::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const Place place = PlaceOf(dir, name);
  return OpenRetrying(place.dir, place.name, flags, 0, fd);
}

HostStatus PosixFiles::CreateAt(int dir, std::string_view name) {
  int fd = -1;
  const Place place = PlaceOf(dir, name);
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
  if (S_ISLNK(s.st_mode)) st.type = HostFileType::Unknown;
  return Ok();
}

std::size_t PosixFiles::FirstEntryAt(int dir, std::size_t from, std::size_t to, const NameOf& name,
                                     HostStat& st, HostStatus& status) {
  // The 2,048 spellings of an eight-letter name before its all-lower-case
  // one cost a one-shot check in a big folder 4 ms asked in order, twice
  // the rest of the check; asked by eight threads at once, a third of that.
  // The first 32, where most answers are (the program's own names are in
  // upper case, spelling 0; a name of five letters has 32 spellings), are
  // asked in order first; fewer names than a thread's share of 128 are not
  // worth a thread.
  constexpr std::size_t kMaxThreads = 8;
  constexpr std::size_t kNamesAThread = 128;
  constexpr std::size_t kInOrder = 32;
  const std::size_t alone = std::min(to, from + kInOrder);
  if (const std::size_t at = HostFiles::FirstEntryAt(dir, from, alone, name, st, status);
      at < alone || alone == to)
    return at;
  from = alone;
  const std::size_t count = to - from;
  const std::size_t threads =
      std::min({kMaxThreads, std::size_t{std::thread::hardware_concurrency()}, count / kNamesAThread});
  if (threads < 2) return HostFiles::FirstEntryAt(dir, from, to, name, st, status);

  // Each thread asks its share in order and stops at its first answer, or
  // where another has an earlier one: the earliest of the shares' answers
  // is the first in order.
  struct Answer {
    std::size_t at;
    HostStat st;
    HostStatus status;
  };
  std::vector<Answer> answers(threads, Answer{to, {}, {}});
  std::atomic<std::size_t> first{to};
  auto ask = [&](std::size_t share) {
    const std::size_t end = from + count * (share + 1) / threads;
    for (std::size_t i = from + count * share / threads; i < end && i < first.load(std::memory_order_relaxed);
         ++i) {
      HostStat found;
      HostStatus r = EntryAt(dir, name(i), found);
      if (r == HostFailure::Missing) continue;
      answers[share] = {i, found, r};
      std::size_t seen = first.load();
      while (i < seen && !first.compare_exchange_weak(seen, i)) {
      }
      return;
    }
  };
  // The helpers take no signal: the program's handlers run on this thread,
  // which waits for them only as long as their stats take.
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (std::size_t share = 1; share < threads; ++share) helpers.emplace_back(ask, share);
  } catch (const std::system_error&) {
    // No thread to be had: this one asks what is left.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ask(0);
  for (std::thread& t : helpers) t.join();
  for (std::size_t share = helpers.size() + 1; share < threads; ++share) ask(share);
  for (const Answer& a : answers) {
    if (a.at < to && a.at == first.load()) {
      st = a.st;
      status = a.status;
      return a.at;
    }
  }
  status = {HostFailure::Missing, "fstatat"};
  return to;
}

HostStatus PosixFiles::ReadDir(int dir, std::vector<HostDirEntry>& entries) {
#if LAPSCOPE_HAVE_O_PATH
  const int flags = ::fcntl(dir, F_GETFL);
  if (flags >= 0 && (flags & O_PATH) != 0) return {HostFailure::Refused, "open O_RDONLY"};
#else
  if (SearchOnly(dir) != nullptr) return {HostFailure::Refused, "open O_RDONLY"};
#endif
  // fdopendir takes the descriptor over; the caller keeps its own.
  int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return Failure("fcntl F_DUPFD_CLOEXEC");
  DIR* d = ::fdopendir(own);
  if (d == nullptr) {
    HostStatus failed = Failure("fdopendir");
    ::close(own);
    return failed;
  }
  ::rewinddir(d);
  entries.clear();
  int err = 0;
  for (;;) {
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

HostStatus PosixFiles::ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) {
  got = 0;
  ssize_t n;
  do {
    n = ::pread(fd, buf, len, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  const char* call = "pread";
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
  bytes = static_cast<std::uint64_t>(v.f_bavail) * static_cast<std::uint64_t>(v.f_frsize);
  return Ok();
}

HostStatus PosixFiles::ProbeLock(int fd, HostAccess access, bool& conflict) {
  conflict = false;
  // The fcntl probe reports classic fcntl locks and OFD locks of other open
  // files; flock locks live apart and need a probe of their own.
  struct flock lock = WholeFile(access == HostAccess::Read ? F_RDLCK : F_WRLCK);
  if (::fcntl(fd, kGetLock, &lock) < 0) {
    if (errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) return Failure(kGetLockCall);
  } else if (lock.l_type != F_UNLCK) {
    conflict = true;
    return Ok();
  }
  int op = (access == HostAccess::Read ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int r;
  do {
    r = ::flock(fd, op);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    if (errno == EWOULDBLOCK) conflict = true;
    return Ok();  // a file system without flock has no flock holders either
  }
  ::flock(fd, LOCK_UN);
  return Ok();
}

namespace {

int TryFlockExclusive(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

HostStatus PosixFiles::TryLockExclusive(int fd, bool& busy) {
  busy = false;
  struct flock lock = WholeFile(F_WRLCK);
  int r;
  do {
    r = ::fcntl(fd, kSetLock, &lock);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    if (errno == EAGAIN || errno == EACCES) {
      busy = true;
      return Ok();
    }
    // Where the file system has no such locks, the write goes out unlocked.
    if (errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) return Failure(kSetLockCall);
  }
  // flock locks live apart from fcntl locks: a program that holds only a
  // flock must be respected as well.
  if (TryFlockExclusive(fd) == 0 || errno != EWOULDBLOCK) return Ok();  // no flock: no flock holders either
  struct flock unlock = WholeFile(F_UNLCK);
  ::fcntl(fd, kSetLock, &unlock);
#if !LAPSCOPE_HAVE_OFD_LOCKS
  // Where flock and fcntl locks are one kind (the BSDs, macOS, flock on NFS)
  // the process's own fcntl lock refuses its flock. The flock alone, which
  // every other lock there sees, then stands for both.
  if (TryFlockExclusive(fd) == 0) return Ok();
#endif
  busy = true;
  return Ok();
}

HostStatus PosixFiles::Unlock(int fd) {
  HostStatus status = Ok();
  if (::flock(fd, LOCK_UN) < 0 && errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) {
    status = Failure("flock LOCK_UN");
  }
  struct flock lock = WholeFile(F_UNLCK);
  if (::fcntl(fd, kSetLock, &lock) < 0 && errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) {
    status = Failure(kSetLockCall);
  }
  return status;
}

HostStatus PosixFiles::RealDirectory(std::string_view path, std::string& real) {
  char* resolved = ::realpath(Terminated(path).c_str(), nullptr);
  if (resolved == nullptr) return Failure("realpath");
  real = resolved;
  std::free(resolved);
  struct stat s {};
  if (::stat(real.c_str(), &s) < 0) return Failure("stat");
  if (!S_ISDIR(s.st_mode)) return {HostFailure::MissingDirectory, "realpath", ENOTDIR};
  return Ok();
}

// The C library's words, as strerror gives them (thread-safe here).
std::string PosixFiles::FailureText(int code) {
  if (code == 0) return {};
  return std::system_category().message(code);
}

HostTime PosixFiles::Now() {
  struct timespec ts {};
#if LAPSCOPE_HAVE_COARSE_CLOCK
  // The kernel stamps a change by this clock as it stood at the last tick,
  // or later where a file system takes a finer stamp: read now, it is never
  // ahead of a later change's stamp, so that a folder's stamps settle one
  // tick (4 ms at 250 Hz) after its change instead of a guessed margin.
  ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int64_t>(ts.tv_nsec)};
#else
  // A file system may stamp by a clock that lags the real time by up to a
  // tick of its own.
  constexpr std::int64_t kStampLag = 20'000'000;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::int64_t nanos = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec - kStampLag;
  return {nanos / 1'000'000'000, nanos % 1'000'000'000};
#endif
}

}  // namespace lapscope
