#pragma once
// The host's files, as narrow as the file layer needs them. Every call
// returns a HostStatus: success, or the kind of failure and the name of the
// system call that failed. The kinds are the ones the file layer tells apart;
// nothing here knows the system's error numbers. Descriptors are plain ints
// owned by the caller, who gives each one back with Close.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lapscope {

enum class HostAccess { Read, ReadWrite };

// Why a host call failed, as far as the layer above needs to know.
enum class HostFailure : std::uint8_t {
  None,
  Missing,           // the entry does not exist
  MissingDirectory,  // a component of the path is no directory, or a loop of links
  Exists,            // the entry to create is there already
  Locked,            // another open file's lock, or a file busy right now
  ReadOnly,          // a read-only file system
  NoSpace,           // the volume or the user's quota is full
  TooLarge,          // past the largest file the host allows
  TooManyLinks,      // the directory can hold no more entries
  OutOfRange,        // an offset or length the file cannot take
  NoMemory,          // the host ran out of memory
  NoDescriptors,     // too many files open, in the process or the system
  Refused,           // no permission, a directory where a file was meant, ...
  NotReady,          // a drive without its medium (a removable drive left empty)
  Failed,            // any other failure (an I/O error, ...)
};

struct HostStatus {
  HostFailure failure = HostFailure::None;
  // The system call that failed, such as "openat"; empty on success. A
  // string literal: it outlives every copy.
  const char* call = "";
  // The host's own number of the failure, which only the host reads: for
  // its words (HostFiles::FailureText); 0 where the host gave none.
  int code = 0;

  bool ok() const { return failure == HostFailure::None; }
  friend bool operator==(const HostStatus& s, HostFailure f) { return s.failure == f; }
};

enum class HostFileType {
  Regular,
  Directory,
  Other,    // FIFO, socket, device
  Unknown,  // a directory entry whose type needs a stat (symbolic links too)
};

struct HostTime {
  std::int64_t sec = 0;
  std::int64_t nsec = 0;
  friend bool operator==(const HostTime&, const HostTime&) = default;
  friend auto operator<=>(const HostTime&, const HostTime&) = default;
};

// The marks that a file system keeps for an entry beside its type, by the
// numbers DOS gave them; a host that keeps none (POSIX) gives none.
struct HostAttributes {
  static constexpr std::uint8_t kReadOnly = 0x01;
  static constexpr std::uint8_t kHidden = 0x02;
  static constexpr std::uint8_t kSystem = 0x04;
  static constexpr std::uint8_t kArchive = 0x20;

  bool known = false;
  std::uint8_t bits = 0;  // the marks above; the directory's own is the type

  bool Has(std::uint8_t mark) const { return (bits & mark) != 0; }
  friend bool operator==(const HostAttributes&, const HostAttributes&) = default;
};

struct HostStat {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  HostFileType type = HostFileType::Other;
  std::int64_t size = 0;
  HostTime mtime;
  HostTime ctime;
  HostAttributes attributes = {};
};

// Whether two stats are of the same file as it was: its device and inode,
// its modification and change times. Every change of a directory's entries
// moves them, so that what was learnt of its entries stands while they do.
inline bool SameStamps(const HostStat& a, const HostStat& b) {
  return a.dev == b.dev && a.ino == b.ino && a.mtime == b.mtime && a.ctime == b.ctime;
}

struct HostDirEntry {
  std::string name;
  HostFileType type = HostFileType::Unknown;
  HostAttributes attributes = {};
};

// The short name that the file system keeps for an entry of a directory
// read beside its own name (FAT always, NTFS where short names are on), by
// the entry's place in that read. Kept apart from the entries: a folder of
// 100,000 entries is read into one vector of those, and a host that keeps
// no short names (POSIX) gives none of these.
struct HostShortName {
  std::uint32_t entry = 0;  // the index in the read's entries
  std::string name;
  friend bool operator==(const HostShortName&, const HostShortName&) = default;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // The process's working directory as an absolute host path.
  virtual HostStatus GetCwd(std::string& path) = 0;
  // The drives, by their letters A to Z. The process's current drive, the
  // one that holds the working directory; a host without drives has C:.
  virtual char CurrentDrive() = 0;
  // The host path of a drive's root, such as "/" or "D:/", always ending in
  // "/"; Missing where the host has no drive of that letter. The current
  // drive's root is the one above the working directory.
  virtual HostStatus DriveRoot(char letter, std::string& root) = 0;
  // The current directory that the host keeps for a drive other than the
  // current one, as an absolute host path below its root: its root where the
  // host keeps none. (The current drive's is the working directory.)
  virtual HostStatus DriveDirectory(char letter, std::string& path) = 0;
  // A host path in the form the host's own users read it, such as
  // "C:\Users\x\RESULTS.TXT"; as it is where that is the same.
  virtual std::string ShownPath(std::string_view path) = 0;
  // A path as the host's own users type it (an argument of the program's)
  // as the host path that the host takes it for: as it is where the two are
  // the same (POSIX, where a backslash is a plain byte and "C:" a plain
  // name); on a host with drives the full path, "sub\x.trk" from the
  // working directory, "D:x.trk" from D:'s current directory, "\x.trk"
  // from the current drive's root, each ".." taking the folder before it.
  virtual std::string TypedPath(std::string_view typed) = 0;
  // Opens a directory for reading its entries: an absolute path, or a name
  // inside the open directory dir. A directory that may be searched but not
  // read opens too, for lookups inside it: ReadDir of it is Refused.
  virtual HostStatus OpenDir(std::string_view path, int& fd) = 0;
  virtual HostStatus OpenDirAt(int dir, std::string_view name, int& fd) = 0;
  // Opens an existing entry of dir, never creating it, never waiting: the
  // descriptor is non-blocking (SetBlocking clears that again), never becomes
  // a controlling terminal, and asks for no exclusive use.
  virtual HostStatus OpenAt(int dir, std::string_view name, HostAccess access, int& fd) = 0;
  // Creates an empty regular file (fails as Exists when the name exists)
  // and closes it again.
  virtual HostStatus CreateAt(int dir, std::string_view name) = 0;
  // Clears O_NONBLOCK of a descriptor that OpenAt gave.
  virtual HostStatus SetBlocking(int fd) = 0;
  virtual HostStatus Stat(int fd, HostStat& st) = 0;
  // The entry's own status, symbolic links followed.
  virtual HostStatus StatAt(int dir, std::string_view name, HostStat& st) = 0;
  // The same by an absolute path.
  virtual HostStatus StatPath(std::string_view path, HostStat& st) = 0;
  // The absolute path without links, "." or "..", of the directory that a
  // path (absolute, or from the working directory) names, each ".." taken
  // as the host takes it: from where the link before it leads.
  virtual HostStatus RealDirectory(std::string_view path, std::string& real) = 0;
  // The status of the entry itself: a symbolic link is not followed and
  // comes back as Unknown. Tells whether a name is an entry of dir without
  // reading the directory.
  virtual HostStatus EntryAt(int dir, std::string_view name, HostStat& st) = 0;
  // Every entry of the directory, "." and ".." included, in the order the
  // directory yields them; and the short names that the file system keeps
  // for some of them, in the order of their entries (none where it keeps
  // none).
  virtual HostStatus ReadDir(int dir, std::vector<HostDirEntry>& entries,
                             std::vector<HostShortName>& short_names) = 0;
  // Reads up to len bytes at offset; got = 0 at the end. On a descriptor that
  // cannot seek (FIFO, socket) it reads what is there now, offset ignored,
  // and nothing there is got = 0.
  virtual HostStatus ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) = 0;
  // Writes up to len bytes at offset; put may be less than len (a full disk,
  // a file-size limit). Offset ignored on a descriptor that cannot seek.
  virtual HostStatus WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len,
                             std::size_t& put) = 0;
  virtual HostStatus Truncate(int fd, std::int64_t length) = 0;
  virtual HostStatus Close(int fd) = 0;
  // Bytes free for an unprivileged user on the volume of fd.
  virtual HostStatus FreeBytes(int fd, std::uint64_t& bytes) = 0;
  // Whether another open file holds a lock that refuses the access: for Read
  // a write lock, for ReadWrite any lock; fcntl, OFD and flock locks alike.
  virtual HostStatus ProbeLock(int fd, HostAccess access, bool& conflict) = 0;
  // A whole-file write lock of this open file that every kind of lock that
  // ProbeLock sees must respect: an OFD write lock (which fcntl and OFD locks
  // conflict with; on a host without OFD locks a classic fcntl lock of the
  // process, which any close of the file in the process gives back) and an
  // exclusive flock. busy = another open file holds a
  // lock of either kind; the call then holds nothing and did not wait.
  virtual HostStatus TryLockExclusive(int fd, bool& busy) = 0;
  // Gives both back; closing the descriptor does as well.
  virtual HostStatus Unlock(int fd) = 0;
  // The host's own words for a failure that it numbered (HostStatus::code),
  // such as "Is a directory"; empty where it has none.
  virtual std::string FailureText(int code) = 0;
  // The clock that stamps the host's files, as far behind as it may lag:
  // no change made after this call is stamped before the time it gives.
  virtual HostTime Now() = 0;
};

}  // namespace lapscope
