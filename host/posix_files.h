/*
 * Open calls hand out a descriptor through fd, reads, writes and locks work on it, and Close ends
 * it.
 */
#pragma once
// HostFiles on POSIX calls. Interrupted calls are repeated; every other
// failure comes back as its errno value.

#include "host/host_files.h"

namespace lapscope {

class PosixFiles : public HostFiles {
 public:
  PosixFiles() = default;

  int GetCwd(std::string& path) override;
  int OpenDir(std::string_view path, int& fd) override;
  int OpenDirAt(int dir, std::string_view name, int& fd) override;
  int OpenAt(int dir, std::string_view name, HostAccess access, int& fd) override;
  int CreateAt(int dir, std::string_view name) override;
  int SetBlocking(int fd) override;
  int Stat(int fd, HostStat& st) override;
  int StatAt(int dir, std::string_view name, HostStat& st) override;
  int StatPath(std::string_view path, HostStat& st) override;
  int ReadDir(int dir, std::vector<HostDirEntry>& entries) override;
  // Success with got at 0 means the end of the file, or a non-blocking descriptor with nothing to
  // read yet.
  int ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) override;
  int WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len,
              std::size_t& put) override;
  int Truncate(int fd, std::int64_t length) override;
  int Close(int fd) override;
  int FreeBytes(int fd, std::uint64_t& bytes) override;
  // Tests flock by taking and dropping it, so a flock already held through fd is gone afterwards:
  // probe before TryLockExclusive.
  int ProbeLock(int fd, HostAccess access, bool& conflict) override;
  // A lock held elsewhere is a success with busy set.
  int TryLockExclusive(int fd, bool& busy) override;
  int Unlock(int fd) override;
  HostTime Now() override;
};

}  // namespace lapscope
