// The way from a host path, as the shell's user names a file, to the DOS
// path that reaches the same file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_time_error.h"
#include "files/dir_index.h"
#include "files/file_layer.h"
#include "files/file_layer_impl.h"
#include "files/wildcard.h"

namespace lapscope {
namespace {

// A file that the shell's user named: the host path that the host takes
// the typed path for (HostFiles::TypedPath), and the drive it lies on with
// that drive's root as the host names it ("/", "D:/").
struct Meant {
  std::string path;
  Drive* drive = nullptr;
  std::string root;
};

// The drive is the one whose letter the path was typed with ("D:x.trk",
// "d:\sub\x.trk"), where the host has a drive of that letter whose root
// holds the host path; the current drive otherwise (on POSIX "D:x.trk" is a
// name in the working directory).
Meant MeantBy(FileLayer::Impl& s, std::string_view typed) {
  Meant meant{s.host.TypedPath(typed), &s.drive, {}};
  if (typed.size() >= 2 && typed[1] == ':' && UpperAscii(typed[0]) != s.drive.letter()) {
    const char letter = UpperAscii(typed[0]);
    std::string root;
    if (s.host.DriveRoot(letter, root).ok() && meant.path.starts_with(root)) {
      if (Drive* drive = s.drives.Of(letter)) {
        meant.drive = drive;
        meant.root = std::move(root);
        return meant;
      }
    }
  }
  // Where the host tells no root, "/" is the one root.
  if (std::string root; s.host.DriveRoot(s.drive.letter(), root).ok()) meant.root = std::move(root);
  return meant;
}

// From the host's root ("/"), or from the root of a drive ("D:/"), where
// the host names it so; otherwise from the working directory.
bool IsAbsolute(std::string_view host_path, std::string_view root) {
  return host_path.starts_with('/') || (!root.empty() && host_path.starts_with(root));
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The components of the host path from the host's root, "." and ".." taken
// as the words of the path say: the caller has resolved every ".." that the
// host takes elsewhere (after a linked folder) already.
std::vector<std::string_view> RootedComponents(std::string_view host_path, bool absolute,
                                               std::string_view working_dir) {
  std::vector<std::string_view> parts;
  if (!absolute) parts = Components(working_dir);
  for (std::string_view part : Components(host_path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  return parts;
}

// How many of parts are the components of the directory dir, or nothing
// when parts do not lie below it.
std::optional<std::size_t> Below(const std::vector<std::string_view>& parts, std::string_view dir) {
  const std::vector<std::string_view> head = Components(dir);
  if (head.size() >= parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] != parts[i]) return std::nullopt;
  }
  return head.size();
}

// As the last operation took it, which was after the run had begun: the
// working directory is the program's own and stays.
void TakeWorkingDirectory(FileLayer::Impl& s) {
  if (!s.drive.CurrentDirectory()) s.drive.Refresh();
}

// Whether the host path, the way the shell takes it (a relative path from
// the working directory), names a file that is no directory; st: its status.
bool NamesAFile(FileLayer::Impl& s, const Meant& meant, HostStat& st) {
  const std::string& host_path = meant.path;
  if (host_path.empty()) return false;
  int here = -1;
  const bool found = IsAbsolute(host_path, meant.root)
                         ? s.host.StatPath(host_path, st).ok()
                         : s.names.CurrentDescriptor(here).ok() && s.host.StatAt(here, host_path, st).ok();
  return found && st.type != HostFileType::Directory;
}

// The way down to the file that a host path names: its DOS path, each
// component named by its DOS name in its folder, and why the searches leave
// the last one out, as its folder's index has it.
struct WayDown {
  std::string dos;
  HiddenBy hidden = HiddenBy::None;
};

bool SameFoldingAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The entry of the folder that the host name names: its own, else the one
// entry whose name differs from it only in the case of its letters A to Z,
// as a file system that folds case takes a typed name ("d:\games\x.trk"
// for D:\GAMES\X.TRK). Where two differ so, neither; a file system that
// keeps case apart has the host name itself. The way's end is checked to
// be the file named (FileLayer::Reaches).
const DirEntry* FoundByHostName(const DirIndex& index, std::string_view host_name) {
  if (const DirEntry* own = index.FindHost(host_name)) return own;
  const DirEntry* found = nullptr;
  for (const DirEntry& entry : index.entries()) {
    if (!SameFoldingAscii(entry.host_name, host_name)) continue;
    if (found != nullptr) return nullptr;
    found = &entry;
  }
  return found;
}

// The way from the folder dir whose DOS path is dos.
std::optional<WayDown> NamedDownFrom(FileLayer::Impl& s, HostNames& names, ScopedFd dir, int kept,
                                     std::string dos, const std::vector<std::string_view>& parts,
                                     std::size_t from) {
  WayDown way{std::move(dos)};
  for (std::size_t i = from; i < parts.size(); ++i) {
    const int fd = dir.get() >= 0 ? dir.get() : kept;
    const DirIndex* index = nullptr;
    if (!names.Get(fd, index).ok()) return std::nullopt;
    const DirEntry* entry = FoundByHostName(*index, parts[i]);
    if (entry == nullptr || entry->dos_name.empty()) return std::nullopt;
    way.dos += '\\';
    way.dos += entry->dos_name;
    way.hidden = entry->hidden;
    if (i + 1 == parts.size()) break;
    int next = -1;
    if (!s.host.OpenDirAt(fd, parts[i], next).ok()) return std::nullopt;
    dir.Reset(next);
  }
  return way;
}

// The host path with the folders before its last ".." as the host takes
// them: a ".." after a linked folder leads up from where the link leads,
// not back to the folder that holds the link. A path without ".." stays as
// it is (a linked folder on the way is named by the link's own DOS name,
// which leads where the link does); nothing where the host finds no such
// folder.
std::optional<std::string> AsTheHostTakesIt(FileLayer::Impl& s, const Meant& meant) {
  const std::string& host_path = meant.path;
  const std::vector<std::string_view> parts = Components(host_path);
  std::size_t last_up = parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") last_up = i;
  }
  if (last_up == parts.size()) return host_path;
  // From "/", from a drive's root ("D:" first), or from ".".
  const bool from_slash = host_path.starts_with('/');
  std::string head = from_slash || IsAbsolute(host_path, meant.root) ? "" : ".";
  for (std::size_t i = 0; i <= last_up; ++i) {
    if (from_slash || !head.empty()) head += '/';
    head += parts[i];
  }
  std::string real;
  if (!s.host.RealDirectory(head, real).ok()) return std::nullopt;
  for (std::size_t i = last_up + 1; i < parts.size(); ++i) {
    if (!real.ends_with('/')) real += '/';
    real += parts[i];
  }
  return real;
}

// The way down to the file that the host path names (no directory), from
// the working directory or the root; nothing where none leads there.
// The way starts at the drive the file lies on: another drive's names are
// taken anew, as every operation that uses them takes them.
std::optional<WayDown> WayDownTo(FileLayer::Impl& s, const Meant& meant) {
  Drive& on = *meant.drive;
  if (&on != &s.drive) on.Refresh();
  HostNames& names = on.names();
  const std::optional<std::string>& current = on.CurrentDirectory();
  if (!current) return std::nullopt;
  const std::optional<std::string> taken = AsTheHostTakesIt(s, meant);
  if (!taken) return std::nullopt;
  const std::vector<std::string_view> parts =
      RootedComponents(*taken, IsAbsolute(*taken, meant.root), s.names.CurrentHost());
  const std::string drive(1, on.letter());
  // Within the drive's current directory the way starts there, as a name
  // typed in it resolves: its DOS form is known, and its folder is open.
  if (const std::optional<std::size_t> here = Below(parts, names.CurrentHost())) {
    int kept = -1;
    if (!names.CurrentDescriptor(kept).ok()) return std::nullopt;
    const std::string start = drive + ":" + (*current == "\\" ? std::string() : *current);
    return NamedDownFrom(s, names, ScopedFd(s.host), kept, start, parts, *here);
  }
  if (const std::optional<std::size_t> rooted = Below(parts, names.Root())) {
    int root = -1;
    if (!s.host.OpenDir(names.Root(), root).ok()) return std::nullopt;
    return NamedDownFrom(s, names, ScopedFd(s.host, root), -1, drive + ":", parts, *rooted);
  }
  return std::nullopt;
}

}  // namespace

bool FileLayer::NamesHostFile(std::string_view host_path) {
  Impl& s = *impl_;
  try {
    TakeWorkingDirectory(s);
    HostStat st;
    return NamesAFile(s, MeantBy(s, host_path), st);
  } catch (const RunTimeError&) {
    return false;
  }
}

HiddenBy FileLayer::HiddenHostFile(std::string_view host_path) {
  Impl& s = *impl_;
  try {
    TakeWorkingDirectory(s);
    HostStat st;
    const Meant meant = MeantBy(s, host_path);
    if (!NamesAFile(s, meant, st)) return HiddenBy::None;
    // As the folder's index has the entry, which the searches use; where no
    // way leads to it (a folder that cannot be read), by the same rule on
    // the file's own marks and the path's last component.
    if (const std::optional<WayDown> way = WayDownTo(s, meant)) return way->hidden;
    const std::string_view path = meant.path;
    const std::size_t slash = path.rfind('/');
    return WhyHidden(slash == std::string_view::npos ? path : path.substr(slash + 1), st.attributes);
  } catch (const RunTimeError&) {
    return HiddenBy::None;
  }
}

std::optional<std::string> FileLayer::DosPathOf(std::string_view host_path) {
  Impl& s = *impl_;
  std::optional<WayDown> way;
  try {
    TakeWorkingDirectory(s);
    HostStat st;
    const Meant meant = MeantBy(s, host_path);
    if (!NamesAFile(s, meant, st)) return std::nullopt;
    way = WayDownTo(s, meant);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
  if (!way || !Reaches(way->dos, host_path)) return std::nullopt;
  return std::move(way->dos);
}

bool FileLayer::Reaches(std::string_view name, std::string_view host_path) {
  Impl& s = *impl_;
  try {
    TakeWorkingDirectory(s);
    HostStat want;
    if (!NamesAFile(s, MeantBy(s, host_path), want)) return false;
    const ResolvedPath resolved = s.drive.ResolveAsTaken(name);
    if (resolved.wildcard) return false;
    const Drive::Parent parent = s.DriveOf(resolved.text).OpenParent(resolved.text);
    if (parent.missing || !parent.status.ok() || parent.last.empty()) return false;
    // Read in fields as the open reads it: "TRACK." is TRACK.
    std::string entry_name = ShortPattern(parent.last).ExactName();
    if (entry_name.empty()) entry_name = parent.last;
    DirIndexCache::Found found;
    if (!parent.names->Find(parent.fd(), entry_name, found).ok() || !found.found ||
        found.hidden != HiddenBy::None)
      return false;
    HostStat got;
    if (!s.host.StatAt(parent.fd(), found.host_name, got).ok()) return false;
    return got.dev == want.dev && got.ino == want.ino;
  } catch (const RunTimeError&) {
    return false;
  }
}

}  // namespace lapscope
