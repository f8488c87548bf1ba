#pragma once
// The DOS names of host directories: every DOS name that the file layer
// shows, and every one it resolves, comes from here, for the entries of a
// directory and for the working directory's components. This header states
// every invariant of what the naming keeps; the files behind it
// (dir_index, spellings, dos_names) refer to it.
//
// What a DOS name is:
// - Every entry has one: its own name in code page 437, a to z as A to Z,
//   when that is a valid short name, else an alias (SPRINT~1.TRK) numbered
//   in byte order of the host names within its prefix and extension; of two
//   entries with the same own name the first in byte order keeps it
//   (dos_names.h). So a plain name (printable ASCII, no "~") is owned only
//   by an entry that is one of its spellings, the first of them in byte
//   order that exists (spellings.h).
// - Every answer is the one that a full index of each directory, read now,
//   gives. What follows is what is kept so as not to read one each time.
//
// When something learnt of a directory is kept (DirIndexCache):
// - One record per directory, valid while one fstat of the directory finds
//   the device, inode, modification and change times it was learnt with:
//   every change of its entries moves them. The record holds the index of
//   one read (the DOS names of all its entries, one read, one sort) and the
//   answers of the stats of plain names' spellings (an owner, or none).
// - The settled-tick rule, decided by StampsSettled alone: what is learnt of
//   a directory before the clock that stamps files (HostFiles::Now) has
//   passed its last stamp by a step of the stamps' granularity (on Linux,
//   the next tick of the kernel's coarse clock) is not kept, since another
//   change in that tick would leave the stamps as they are; it serves the
//   call that learnt it alone.
// - A spelling found by a stat is the owner only where the directory tells
//   it apart from its other spellings: found at once, it is confirmed by a
//   stat of another spelling every time (a folder that folds case finds
//   every spelling as one file; whether it folds is not kept); else the
//   directory is read.
// - A directory that may be searched but not read is asked by the
//   spellings, however many; an alias is then nobody's to tell.
// - Which way a lookup takes, the stats of the spellings or one read,
//   changes no answer: dir_index.cc chooses it by the number of spellings.
//
// When the walk to the working directory is kept (HostNames):
// - The working directory's DOS form (its components' DOS names, the root
//   of its drive) is taken by a walk from the drive's host root (HostFiles::
//   DriveRoot), each component named in
//   its parent. The walk is kept while an fstat of each directory on the way
//   finds the stamps it had when the walk named the component below it, and
//   only when those stamps had settled by then (the same rule): the path to
//   the working directory changes only by a change of an entry of one of
//   them (a rename, a removal, a move into another folder), and the topmost
//   one so changed still hangs where it did, so its own stamps tell; a
//   change that shifts an alias shows the same way. No getcwd is needed
//   while the walk stands. A walk again keeps what the directories above the
//   first changed one gave: their names and their descriptors. Past the
//   longest DOS form, where the drive is rooted at its current directory, the
//   directories further down are named no more but watched the same way.
// - The working directory itself is reached through ".", opened once: the
//   process's own working directory, whatever its path has become. Every
//   other drive that is used has names of its own, kept the same way, its
//   current directory the one the host keeps for it, opened by its path.
//
// What bounds the memory: at most DirIndexCache::kMaxCached directories'
// records (the least recently used going first), each with at most one
// index and the answers of kMaxProbed probes, and one index read within a
// tick; one record per component of the working directory's path, with an
// open descriptor for the first kMaxKeptAncestors of them (deeper ones are
// asked by path).
//
// files/host_names_model_test.cc holds every answer to a fresh full index
// through random changes, and fails when any one of these revalidations is
// left out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dir_index.h"
#include "files/scoped_fd.h"
#include "host/host_files.h"

namespace lapscope {

// The longest DOS form of a current directory: deeper, the drive is rooted
// at that directory itself.
inline constexpr std::size_t kMaxCurrentDirectory = 64;

class HostNames {
 public:
  static constexpr std::size_t kMaxKeptAncestors = 8;

  // The names of the current drive, whose current directory is the
  // process's working directory.
  HostNames(HostFiles& host, bool utf8) : host_(host), cache_(host, utf8), current_fd_(host) {}
  // The names of another drive of the host, whose current directory is the
  // one the host keeps for it (HostFiles::DriveDirectory).
  HostNames(HostFiles& host, bool utf8, char letter)
      : host_(host), cache_(host, utf8), current_fd_(host), other_(letter) {}

  // The entry of dir whose DOS name is dos_name ("." and ".." are none).
  HostStatus Find(int dir, std::string_view dos_name, DirIndexCache::Found& found) {
    return cache_.Find(dir, dos_name, found);
  }
  // The index of the open directory dir; valid until the next call.
  HostStatus Get(int dir, const DirIndex*& index) { return cache_.Get(dir, index); }

  // Takes the working directory anew, by the kept walk where it stands.
  // Raises when the walk that names it fails for any reason but a directory
  // that may not be listed (too many open files: 75).
  void TakeWorkingDirectory();
  // "\" or "\HOME\ALICE\SPRINT~1"; nothing when the working directory
  // cannot be obtained.
  const std::optional<std::string>& CurrentDirectory() const { return current_; }
  // The host directory that is the drive's root (the host's root of the
  // drive, "/" or "D:/", but where a name cannot be known or the DOS form
  // would be too long).
  const std::string& Root() const { return root_; }
  // The working directory's host path as the walk took it: a path inside
  // the current directory is found from it, not again through the DOS names
  // of its ancestors, whose aliases another program may shift meanwhile.
  const std::string& CurrentHost() const { return current_host_; }
  // The kept descriptor of the working directory, opened at its first use
  // (another drive's current directory: by its path).
  HostStatus CurrentDescriptor(int& fd);

  // Directory reads so far, for tests of when a read is spared.
  std::size_t reads() const { return cache_.reads(); }

 private:
  struct DosForm {
    std::string root;
    std::string dos;  // the working directory below root, such as \HOME\ALICE
  };
  struct Walk;
  // The jobs of one walk, in the order it does them.
  std::optional<DosForm> DosFormOf(const std::string& host_path, const std::string& host_root);
  bool OpenRoot(Walk& walk);
  bool NameComponent(Walk& walk, std::size_t i, const std::string& part, bool& known, std::string& name);
  static void PlaceInForm(Walk& walk, const std::string& name, const std::string& host_path);
  bool Descend(Walk& walk, std::size_t i, const std::string& part, bool known);
  void KeepDescriptor(ScopedFd& dir);
  bool WatchPastTheDosForm(Walk& walk, const std::string& part, bool last);
  bool AncestorsUnchanged();

  HostFiles& host_;
  DirIndexCache cache_;
  std::string root_ = "/";
  std::optional<std::string> current_;
  std::string current_host_;
  ScopedFd current_fd_;
  std::optional<char> other_;  // the letter of another drive than the current one
  // The directories on the way to the working directory ("/", "/home", ...)
  // as they were when the walk named the component below each, with a
  // descriptor of each of the first kMaxKeptAncestors.
  struct Ancestor {
    std::string path;
    HostStat st;
    ScopedFd fd;
    std::string part;  // the component below it, by its host name
    std::string name;  // the DOS name it gave part; empty: none to know
    bool settled = false;
  };
  std::vector<Ancestor> ancestors_;
  bool ancestors_settled_ = false;
};

}  // namespace lapscope
