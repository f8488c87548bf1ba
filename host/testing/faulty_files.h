#pragma once
// A HostFiles that forwards every call to another one but fails a chosen
// call: the nth call of a kind (counting from 1) fails with a chosen kind of
// failure, named as the POSIX host names its call, or, for WriteAt, takes
// only some of the bytes. It can also let another program act just before a
// chosen call. For tests of the error paths and races that a real disk will
// not produce on demand.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"

namespace lapscope {

class FaultyFiles : public HostFiles {
 public:
  enum class Call {
    GetCwd,
    OpenDir,
    OpenDirAt,
    OpenAt,
    CreateAt,
    SetBlocking,
    Stat,
    StatAt,
    StatPath,
    RealDirectory,
    ReadDir,
    EntryAt,
    ReadAt,
    WriteAt,
    Truncate,
    Close,
    FreeBytes,
    ProbeLock,
    TryLockExclusive,
    Unlock,
    kCount
  };

  explicit FaultyFiles(HostFiles& base) : base_(base) {}

  // The nth call of the kind from now on fails so; the others pass.
  void Fail(Call call, int nth, HostFailure failure) {
    faults_[Index(call)] = Fault{Count(call) + nth, {failure, SystemCallOf(call)}, 0};
  }
  // The nth WriteAt from now on takes only `bytes` bytes (and reports no error).
  void ShortWrite(int nth, std::size_t bytes) {
    faults_[Index(Call::WriteAt)] = Fault{Count(Call::WriteAt) + nth, {}, bytes};
  }
  // The system call that a failure of the kind names.
  static const char* SystemCallOf(Call call) {
    static constexpr std::array<const char*, static_cast<std::size_t>(Call::kCount)> kNames = {
        "getcwd",
        "openat",
        "openat",
        "openat",
        "openat",
        "fcntl F_SETFL",
        "fstat",
        "fstatat",
        "stat",
        "realpath",
        "readdir",
        "fstatat AT_SYMLINK_NOFOLLOW",
        "pread",
        "pwrite",
        "ftruncate",
        "close",
        "fstatvfs",
        "fcntl F_OFD_GETLK",
        "fcntl F_OFD_SETLK",
        "fcntl F_OFD_SETLK"};
    return kNames[Index(call)];
  }
  // Runs action just before the nth call of the kind from now on, which then
  // goes on as usual (or fails, when a fault is set for it as well).
  void Before(Call call, int nth, std::function<void()> action) {
    actions_[Index(call)] = Action{Count(call) + nth, std::move(action)};
  }
  int Count(Call call) const { return counts_[Index(call)]; }
  // Makes a drive of the letter, other than the current one: its root the
  // host directory root (ending in "/"), its current directory directory.
  void MapDrive(char letter, std::string root, std::string directory) {
    mapped_.push_back({letter, std::move(root), std::move(directory)});
  }

  HostStatus GetCwd(std::string& path) override { return Hit(Call::GetCwd) ? err_ : base_.GetCwd(path); }
  char CurrentDrive() override { return base_.CurrentDrive(); }
  HostStatus DriveRoot(char letter, std::string& root) override {
    if (const Mapped* m = MappedDrive(letter)) {
      root = m->root;
      return {};
    }
    return base_.DriveRoot(letter, root);
  }
  HostStatus DriveDirectory(char letter, std::string& path) override {
    if (const Mapped* m = MappedDrive(letter)) {
      path = m->directory;
      return {};
    }
    return base_.DriveDirectory(letter, path);
  }
  std::string ShownPath(std::string_view path) override { return base_.ShownPath(path); }
  // Where windows_typing is set, a typed path is taken as a host with
  // drives takes it: a backslash as "/", a mapped drive's letter leading
  // from its current directory ("D:X.TRK") or its root ("D:\SUB\X.TRK").
  std::string TypedPath(std::string_view typed) override {
    if (!windows_typing) return base_.TypedPath(typed);
    std::string path(typed);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() < 2 || path[1] != ':') return path;
    const char letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
    const Mapped* m = MappedDrive(letter);
    if (m == nullptr) return path;
    const std::string rest = path.substr(2);
    return rest.starts_with('/') ? m->root + rest.substr(1) : m->directory + "/" + rest;
  }
  bool windows_typing = false;
  HostStatus OpenDir(std::string_view path, int& fd) override {
    return Hit(Call::OpenDir) ? err_ : base_.OpenDir(path, fd);
  }
  HostStatus OpenDirAt(int dir, std::string_view name, int& fd) override {
    return Hit(Call::OpenDirAt) ? err_ : base_.OpenDirAt(dir, name, fd);
  }
  HostStatus OpenAt(int dir, std::string_view name, HostAccess access, int& fd) override {
    return Hit(Call::OpenAt) ? err_ : base_.OpenAt(dir, name, access, fd);
  }
  HostStatus CreateAt(int dir, std::string_view name) override {
    return Hit(Call::CreateAt) ? err_ : base_.CreateAt(dir, name);
  }
  HostStatus SetBlocking(int fd) override { return Hit(Call::SetBlocking) ? err_ : base_.SetBlocking(fd); }
  HostStatus Stat(int fd, HostStat& st) override { return Hit(Call::Stat) ? err_ : base_.Stat(fd, st); }
  HostStatus StatAt(int dir, std::string_view name, HostStat& st) override {
    return Hit(Call::StatAt) ? err_ : base_.StatAt(dir, name, st);
  }
  HostStatus StatPath(std::string_view path, HostStat& st) override {
    return Hit(Call::StatPath) ? err_ : base_.StatPath(path, st);
  }
  HostStatus RealDirectory(std::string_view path, std::string& real) override {
    return Hit(Call::RealDirectory) ? err_ : base_.RealDirectory(path, real);
  }
  HostStatus EntryAt(int dir, std::string_view name, HostStat& st) override {
    return Hit(Call::EntryAt) ? err_ : base_.EntryAt(dir, name, st);
  }
  HostStatus ReadDir(int dir, std::vector<HostDirEntry>& entries,
                     std::vector<HostShortName>& short_names) override {
    return Hit(Call::ReadDir) ? err_ : base_.ReadDir(dir, entries, short_names);
  }
  HostStatus ReadAt(int fd, std::int64_t offset, char* buf, std::size_t len, std::size_t& got) override {
    return Hit(Call::ReadAt) ? err_ : base_.ReadAt(fd, offset, buf, len, got);
  }
  HostStatus WriteAt(int fd, std::int64_t offset, const char* buf, std::size_t len, std::size_t& put) override {
    if (!Hit(Call::WriteAt)) return base_.WriteAt(fd, offset, buf, len, put);
    if (!err_.ok()) return err_;
    return base_.WriteAt(fd, offset, buf, len < short_ ? len : short_, put);
  }
  HostStatus Truncate(int fd, std::int64_t length) override {
    return Hit(Call::Truncate) ? err_ : base_.Truncate(fd, length);
  }
  HostStatus Close(int fd) override {
    // The descriptor is given back even when the call is made to fail.
    if (!Hit(Call::Close)) return base_.Close(fd);
    base_.Close(fd);
    return err_;
  }
  HostStatus FreeBytes(int fd, std::uint64_t& bytes) override {
    return Hit(Call::FreeBytes) ? err_ : base_.FreeBytes(fd, bytes);
  }
  HostStatus ProbeLock(int fd, HostAccess access, bool& conflict) override {
    return Hit(Call::ProbeLock) ? err_ : base_.ProbeLock(fd, access, conflict);
  }
  HostStatus TryLockExclusive(int fd, bool& busy) override {
    return Hit(Call::TryLockExclusive) ? err_ : base_.TryLockExclusive(fd, busy);
  }
  HostStatus Unlock(int fd) override { return Hit(Call::Unlock) ? err_ : base_.Unlock(fd); }
  // The words of a failure are the base's, for a fault as well.
  std::string FailureText(int code) override { return base_.FailureText(code); }
  // The clock the files tell: the test's own time where it set one, else
  // the host's moved by ahead_seconds (ahead of every stamp, what is read
  // has settled).
  HostTime Now() override {
    if (now) return *now;
    HostTime t = base_.Now();
    t.sec += ahead_seconds;
    return t;
  }
  std::optional<HostTime> now;
  std::int64_t ahead_seconds = 0;

 private:
  struct Fault {
    int at;
    HostStatus err;
    std::size_t short_bytes;
  };
  static std::size_t Index(Call call) { return static_cast<std::size_t>(call); }

  struct Action {
    int at;
    std::function<void()> run;
  };

  bool Hit(Call call) {
    int n = ++counts_[Index(call)];
    if (auto& action = actions_[Index(call)]; action && action->at == n) {
      std::function<void()> run = std::move(action->run);
      action.reset();
      run();
    }
    auto& fault = faults_[Index(call)];
    if (!fault || fault->at != n) return false;
    err_ = fault->err;
    short_ = fault->short_bytes;
    fault.reset();
    return true;
  }

  struct Mapped {
    char letter;
    std::string root;
    std::string directory;
  };
  const Mapped* MappedDrive(char letter) const {
    for (const Mapped& m : mapped_) {
      if (m.letter == letter) return &m;
    }
    return nullptr;
  }

  HostFiles& base_;
  std::vector<Mapped> mapped_;
  std::array<int, static_cast<std::size_t>(Call::kCount)> counts_{};
  std::array<std::optional<Fault>, static_cast<std::size_t>(Call::kCount)> faults_{};
  std::array<std::optional<Action>, static_cast<std::size_t>(Call::kCount)> actions_{};
  HostStatus err_;
  std::size_t short_ = 0;
};

}  // namespace lapscope
