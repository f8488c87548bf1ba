#pragma once
// Drive C: on the host's files. Its root is the host's root directory and
// its current directory the process's working directory, shown by the DOS
// names of its components; when that DOS form would exceed 64 characters
// (or cannot be made), C: is rooted at the working directory itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dir_index.h"
#include "files/scoped_fd.h"
#include "host/host_files.h"

namespace lapscope {

inline constexpr std::size_t kMaxCurrentDirectory = 64;

class Drive {
 public:
  Drive(HostFiles& host, DirIndexCache& cache) : host_(host), cache_(cache), current_fd_(host) {}

  // Takes the working directory anew; every operation begins with it.
  // Raises when the walk that names it fails for any reason but a directory
  // that may not be listed (too many open files: 75).
  void Refresh();

  // "\" or "\HOME\ALICE\SPRINT~1"; nothing when the working directory
  // cannot be obtained.
  const std::optional<std::string>& CurrentDirectory() const { return current_; }
  // The current directory of a drive letter: C: only.
  std::optional<std::string> CurrentDirectoryOf(char drive) const;

  // The directory that holds the last component of a resolved path on C:.
  struct Parent {
    HostStatus status;     // a host call failed (MissingDirectory: a file named as a directory)
    bool missing = false;  // a directory of the path has no entry of that DOS name
    ScopedFd dir;
    int kept = -1;         // the working directory's kept descriptor, when dir is empty
    int fd() const { return dir.get() >= 0 ? dir.get() : kept; }
    bool is_root = false;  // dir is the drive's root
    std::string last;      // the last component; empty when the path ends in a separator
  };
  Parent OpenParent(std::string_view resolved);

 private:
  struct DosForm {
    std::string root;  // the host directory that is C:\ ("/", but where a name cannot be known)
    std::string dos;   // the working directory below it, such as \HOME\ALICE
  };
  std::optional<DosForm> DosFormOf(const std::string& host_path);
  bool AncestorsUnchanged();

  HostFiles& host_;
  DirIndexCache& cache_;
  std::string root_ = "/";
  std::optional<std::string> current_;
  // The working directory's host path, taken with current_: a path inside
  // the current directory is found from it, not again through the DOS names
  // of its ancestors, whose aliases another program may shift meanwhile.
  std::string current_host_;
  // A descriptor of current_host_, opened at its first use after a walk and
  // kept while the walk stands: while no ancestor changed, the path still
  // names that directory.
  ScopedFd current_fd_;
  // The directories whose entries gave the working directory's components
  // their DOS names ("/", "/home", ...), as they were when the names were
  // taken, and only when they had settled by then, each with a descriptor
  // kept open (the first kMaxKeptAncestors; deeper ones are asked by path).
  // While an fstat of each finds the same stamps, the DOS form stands
  // without the walk and without getcwd: the path to the working directory
  // can only change by a change of an entry of one of them (a rename or
  // removal of the directory or of an ancestor, a move into another folder),
  // and the topmost directory so changed still hangs where it did, so its
  // own stamps tell; a change that shifts an alias shows the same way. A walk
  // again takes the name that a directory on the way gave its component
  // from here while that directory's stamps are the ones it had settled at.
  struct Ancestor {
    std::string path;
    HostStat st;
    ScopedFd fd;
    std::string part;  // the component below it, by its host name
    std::string name;  // the DOS name it gave part; empty: none to know
    bool settled = false;
  };
  static constexpr std::size_t kMaxKeptAncestors = 16;
  std::vector<Ancestor> ancestors_;
  bool ancestors_settled_ = false;
};

}  // namespace lapscope
