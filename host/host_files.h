#pragma once
// The host's files, as narrow as the file layer needs them. Every call
// returns 0 or the errno value of the failing host call; nothing here knows
// the system's error numbers. Descriptors are plain ints owned by the caller,
// who gives each one back with Close.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lapscope {

enum class HostAccess { Read, ReadWrite };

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

struct HostStat {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  HostFileType type = HostFileType::Other;
  std::int64_t size = 0;
  HostTime mtime;
  HostTime ctime;
};

struct HostDirEntry {
  std::string name;
  HostFileType type = HostFileType::Unknown;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // The process's working directory as an absolute host path.
  virtual int GetCwd(std::string& path) = 0;
  // Opens a directory for reading its entries: an absolute path, or a name
  // inside the open directory dir.
  virtual int OpenDir(std::string_view path, int& fd) = 0;
  virtual int OpenDirAt(int dir, std::string_view name, int& fd) = 0;
  // Opens an existing entry of dir, never creating it, never waiting: the
  // descriptor is non-blocking (SetBlocking clears that again), never becomes
  // a controlling terminal, and asks for no exclusive use.
  virtual int OpenAt(int dir, std::string_view name, HostAccess access, int& fd) = 0;
  // Creates an empty regular file (fails with EEXIST when the name exists)
  // and closes it again.
  virtual int CreateAt(int dir, std::string_view name) = 0;
  virtual int SetBlocking(int fd) = 0;
  virtual int Stat(int fd, HostStat& st) = 0;
  // The entry's own status, symbolic links followed.
  virtual int StatAt(int dir, std::string_view name, HostStat& st) = 0;
  // The same by an absolute path.
  virtual int StatPath(std::string_view path, HostStat& st) = 0;
  // Every entry of the directory, "." and ".." included, in the order the
  // directory yields them.
  virtual int ReadDir(int dir, std::vector<HostDirEntry>& entries) = 0;
  // Reads up to len bytes at offset; got = 0 at the end. On a descriptor that
  // cannot seek (FIFO, socket) it reads what is there now, offset ignored,
  // and nothing there is got = 0.
  virtual int ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) = 0;
  // Writes up to len bytes at offset; put may be less than len (a full disk,
  // a file-size limit). Offset ignored on a descriptor that cannot seek.
  virtual int WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len,
                      std::size_t& put) = 0;
  virtual int Truncate(int fd, std::int64_t length) = 0;
  virtual int Close(int fd) = 0;
  // Bytes free for an unprivileged user on the volume of fd.
  virtual int FreeBytes(int fd, std::uint64_t& bytes) = 0;
  // Whether another open file holds a lock that refuses the access: for Read
  // a write lock, for ReadWrite any lock; fcntl, OFD and flock locks alike.
  virtual int ProbeLock(int fd, HostAccess access, bool& conflict) = 0;
  // A whole-file write lock of this open file (OFD); busy = another holds a
  // lock and this call did not wait.
  virtual int TryLockExclusive(int fd, bool& busy) = 0;
  virtual int Unlock(int fd) = 0;
  // The clock that stamps the host's files.
  virtual HostTime Now() = 0;
};

}  // namespace lapscope
