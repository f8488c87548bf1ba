#pragma once
// HostFiles on POSIX calls. Interrupted calls are repeated; every other
// failure comes back as the kind its errno value falls in, with the name of
// the call.

#include <string>
#include <string_view>
#include <unordered_map>

#include "host/host_files.h"

namespace lapscope {

// The kind of failure an errno value stands for.
HostFailure FailureOfErrno(int err);

class PosixFiles : public HostFiles {
 public:
  PosixFiles() = default;

  HostStatus GetCwd(std::string& path) override;
  char CurrentDrive() override { return 'C'; }
  HostStatus DriveRoot(char letter, std::string& root) override;
  HostStatus DriveDirectory(char letter, std::string& path) override;
  std::string ShownPath(std::string_view path) override { return std::string(path); }
  std::string TypedPath(std::string_view typed) override { return std::string(typed); }
  HostStatus OpenDir(std::string_view path, int& fd) override;
  HostStatus OpenDirAt(int dir, std::string_view name, int& fd) override;
  HostStatus OpenAt(int dir, std::string_view name, HostAccess access, int& fd) override;
  HostStatus CreateAt(int dir, std::string_view name) override;
  HostStatus SetBlocking(int fd) override;
  HostStatus Stat(int fd, HostStat& st) override;
  HostStatus StatAt(int dir, std::string_view name, HostStat& st) override;
  HostStatus StatPath(std::string_view path, HostStat& st) override;
  HostStatus RealDirectory(std::string_view path, std::string& real) override;
  HostStatus EntryAt(int dir, std::string_view name, HostStat& st) override;
  HostStatus ReadDir(int dir, std::vector<HostDirEntry>& entries,
                     std::vector<HostShortName>& short_names) override;
  HostStatus ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) override;
  HostStatus WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len, std::size_t& put) override;
  HostStatus Truncate(int fd, std::int64_t length) override;
  HostStatus Close(int fd) override;
  HostStatus FreeBytes(int fd, std::uint64_t& bytes) override;
  HostStatus ProbeLock(int fd, HostAccess access, bool& conflict) override;
  HostStatus TryLockExclusive(int fd, bool& busy) override;
  HostStatus Unlock(int fd) override;
  std::string FailureText(int code) override;
  HostTime Now() override;

 private:
  // Where a call for the entry `name` of the open directory dir goes.
  struct Place {
    int dir;
    std::string name;
  };
  // A directory opened on a host without O_PATH: the path it was opened by,
  // and whether it may only be searched (its descriptor then stands in).
  struct Directory {
    std::string path;
    bool search_only = false;
  };

  // The ways to a directory, a file of their own for each host
  // (directories_o_path.cc, directories_by_path.cc).
  Place PlaceOf(int dir, std::string_view name) const;
  // Whether the open directory may be searched but not read.
  bool ReadRefused(int dir) const;
  const Directory* SearchOnly(int fd) const;
  HostStatus OpenDirectory(const Place& place, std::string path, int& fd);
  static std::string JoinPath(const std::string& dir, std::string_view name);

  // Filled on hosts without O_PATH only.
  std::unordered_map<int, Directory> directories_;
};

}  // namespace lapscope
