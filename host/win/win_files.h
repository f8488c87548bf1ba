#pragma once
// The host's files on Win32 calls. Host paths are the forms the file layer
// works with: a drive's root "D:/" (its letter upper case) and "D:/A/B" a
// path on it, a share's "//server/share/" and paths below it, a separator of
// "/"; a path without either ("/A/B") is on the current drive. The drives
// are the letters that GetLogicalDrives reports; another drive's current
// directory is the one cmd.exe keeps in the variable "=D:". Every name reaches the system as UTF-16
// inside a "\\?\" path, so that a name is only ever a name (CON, NUL, PRN,
// AUX, COM1, LPT1 open no device) and paths may be longer than MAX_PATH.
// Files are opened with read and write shared, as a DOS program without
// exclusive use had them; locks are LockFileEx ranges of the whole file.

#include <windows.h>

#include <string>
#include <vector>

#include "host/host_files.h"

namespace lapscope {

// A Win32 error as the kind of failure the file layer tells apart.
HostFailure FailureOfWin32Error(DWORD error);

class WinFiles final : public HostFiles {
 public:
  WinFiles();
  ~WinFiles() override;
  WinFiles(const WinFiles&) = delete;
  WinFiles& operator=(const WinFiles&) = delete;

  HostStatus GetCwd(std::string& path) override;
  char CurrentDrive() override;
  HostStatus DriveRoot(char letter, std::string& root) override;
  HostStatus DriveDirectory(char letter, std::string& path) override;
  std::string ShownPath(std::string_view path) override;
  std::string TypedPath(std::string_view typed) override;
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

  // The "\\?\" path of a host path ("/" and "." included).
  std::wstring SystemPath(std::string_view host_path) const;

 private:
  struct Open {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;  // the "\\?\" path it was opened by
    bool directory = false;
    bool locked = false;
  };

  HostStatus Join(int dir, std::string_view name, std::wstring& path) const;
  HostStatus Keep(Open open, int& fd);
  // Opens a directory by its "\\?\" path (a file there: MissingDirectory).
  HostStatus OpenDirectory(std::wstring path, int& fd);
  Open* Find(int fd);
  HostStatus StatOfPath(const std::wstring& path, bool follow, HostStat& st);

  std::vector<Open> open_;
};

}  // namespace lapscope
