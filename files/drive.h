#pragma once
// A drive on the host's files, such as C:. Its root is the host's root of
// the drive (HostFiles::DriveRoot) and its current directory the process's
// working directory (on another drive than the current one, the directory
// the host keeps for it), shown by the DOS names of its components; when
// that DOS form would exceed 64 characters (or cannot be made), the drive is
// rooted at that directory itself. The names come from HostNames; this
// resolves DOS paths by them. The current drive resolves a name of any
// drive: the others' current directories come from the set of drives
// (files/drives.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/host_names.h"
#include "files/resolve_path.h"
#include "files/scoped_fd.h"
#include "host/host_files.h"

namespace lapscope {

class Drive {
 public:
  // The current directory of another drive letter; nothing where the host
  // has no drive of it.
  using OtherDrives = std::function<std::optional<std::string_view>(char drive)>;

  Drive(HostFiles& host, HostNames& names, char letter = kCurrentDrive, OtherDrives others = {})
      : host_(host), names_(names), letter_(letter), others_(std::move(others)) {}

  char letter() const { return letter_; }
  HostNames& names() { return names_; }

  // Takes the working directory anew; every operation begins with it, but
  // the open of a plain name where it has been taken before.
  // Raises when the walk that names it fails for any reason but a directory
  // that may not be listed (too many open files: 75).
  void Refresh() { names_.TakeWorkingDirectory(); }

  // "\" or "\HOME\ALICE\SPRINT~1"; nothing when the working directory
  // cannot be obtained.
  const std::optional<std::string>& CurrentDirectory() const { return names_.CurrentDirectory(); }
  // The current directory of a drive letter: its own, or another's.
  std::optional<std::string_view> CurrentDirectoryOf(char drive) const;

  // Resolves a name against the working directory as it is now.
  ResolvedPath Resolve(std::string_view name) {
    Refresh();
    return ResolveAsTaken(name);
  }
  // The same for a file to open. A plain name (no drive, no directory) is
  // opened through the working directory's own descriptor and looked up in
  // it alone, whatever path the directory has come to have: the DOS names of
  // the directories above it, which only a walk up to them tells, decide
  // nothing about it. The working directory is then taken by the walk only
  // where no operation has taken it yet.
  ResolvedPath ResolveForOpen(std::string_view name) {
    if (!IsPlainName(name) || !CurrentDirectory()) Refresh();
    return ResolveAsTaken(name);
  }
  // Against the working directory as the last walk took it.
  ResolvedPath ResolveAsTaken(std::string_view name) const {
    return ResolvePath(
        name, [this](char d) { return CurrentDirectoryOf(d); }, letter_);
  }

  // The directory that holds the last component of a resolved path on the
  // drive.
  struct Parent {
    HostStatus status;     // a host call failed (MissingDirectory: a file named as a directory)
    bool missing = false;  // a directory of the path has no entry of that DOS name
    ScopedFd dir;
    int kept = -1;  // the working directory's kept descriptor, when dir is empty
    int fd() const { return dir.get() >= 0 ? dir.get() : kept; }
    bool is_root = false;        // dir is the drive's root
    std::string last;            // the last component; empty when the path ends in a separator
    HostNames* names = nullptr;  // the names of the drive that holds dir
  };
  Parent OpenParent(std::string_view resolved);

 private:
  HostFiles& host_;
  HostNames& names_;
  char letter_;
  OtherDrives others_;
};

}  // namespace lapscope
