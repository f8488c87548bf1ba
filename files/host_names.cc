#include "files/host_names.h"

#include <algorithm>

#include "files/host_errors.h"

namespace lapscope {
namespace {

std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// A directory that may not be listed leaves its entry without a name that
// can be known: the drive is then rooted at its current directory. Any other
// failure of the walk (too many open files, no memory, an I/O error) tells
// nothing about the names and must not silently move the root.
void RaiseUnlessUnnamed(const HostStatus& failed) {
  if (failed.failure != HostFailure::Refused) RaiseHostError(HostStep::OpenPath, failed);
}

}  // namespace

void HostNames::TakeWorkingDirectory() {
  if (current_ && AncestorsUnchanged()) return;
  std::string cwd;
  std::string host_root;
  const HostStatus got = other_ ? host_.DriveDirectory(*other_, cwd) : host_.GetCwd(cwd);
  if (!got.ok() || !host_.DriveRoot(other_ ? *other_ : host_.CurrentDrive(), host_root).ok()) {
    current_.reset();
    return;
  }
  // current_fd_ stays: it is the process's own working directory ("."),
  // whatever its path is now.
  if (std::optional<DosForm> form = DosFormOf(cwd, host_root)) {
    root_ = std::move(form->root);
    current_ = std::move(form->dos);
  } else {
    ancestors_.clear();  // a walk that stopped short names nothing: their descriptors go
    root_ = cwd;
    current_ = std::string(1, '\\');
  }
  current_host_ = std::move(cwd);
}

bool HostNames::AncestorsUnchanged() {
  if (!ancestors_settled_) return false;
  for (const Ancestor& a : ancestors_) {
    HostStat now;
    const HostStatus r = a.fd.get() >= 0 ? host_.Stat(a.fd.get(), now) : host_.StatPath(a.path, now);
    if (!r.ok() || !SameStamps(now, a.st)) return false;
  }
  return true;
}

// One walk from the host's root down to the working directory: what it may
// take again of the last walk, and where it is.
struct HostNames::Walk {
  Walk(HostFiles& files, std::vector<Ancestor> last, const std::string& root)
      : host(files), before(std::move(last)), start(files.Now()), dir(files), path(root), form{root, {}} {}

  // The last walk's record of the i-th directory on the way, where the walk
  // is in that same directory (by its path) and names the same part below.
  const Ancestor* Before(std::size_t i, std::string_view part) const {
    if (i >= before.size() || before[i].path != path || before[i].part != part) return nullptr;
    return &before[i];
  }
  // The descriptor the last walk kept of the directory at path, if any.
  ScopedFd KeptDescriptor(std::size_t i) {
    if (i < before.size() && before[i].path == path && before[i].fd.get() >= 0)
      return std::move(before[i].fd);
    return ScopedFd(host);
  }

  HostFiles& host;
  std::vector<Ancestor> before;
  const HostTime start;
  bool settled = true;  // every directory on the way had settled by start
  ScopedFd dir;         // the directory the walk is in
  std::string path;     // the drive's host root first
  DosForm form;
  bool too_long = false;  // past the longest DOS form: the drive is rooted at its current directory
};

// The DOS names of the path's components, each found in its parent. Where a
// directory may be searched but not read and a component's name is one only
// its index could tell, the drive starts at that component: everything below it
// still has its DOS name.
std::optional<HostNames::DosForm> HostNames::DosFormOf(const std::string& host_path,
                                                       const std::string& host_root) {
  Walk walk(host_, std::move(ancestors_), host_root);
  ancestors_.clear();
  ancestors_settled_ = false;
  if (!host_path.starts_with(host_root) && host_path + '/' != host_root) return std::nullopt;
  if (!OpenRoot(walk)) return std::nullopt;
  const std::vector<std::string> parts =
      HostComponents(std::string_view(host_path).substr(std::min(host_root.size(), host_path.size())));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (walk.too_long) {
      // Whatever fails down there only keeps the walk from standing.
      if (!WatchPastTheDosForm(walk, parts[i], last)) break;
      continue;
    }
    bool known = false;
    std::string name;
    if (!NameComponent(walk, i, parts[i], known, name)) return std::nullopt;
    PlaceInForm(walk, name, host_path);
    if (last) break;  // the working directory itself names nothing here
    if (!Descend(walk, i, parts[i], known)) return std::nullopt;
  }
  KeepDescriptor(walk.dir);
  if (walk.form.dos.empty()) walk.form.dos.assign(1, '\\');
  ancestors_settled_ = walk.settled;
  return std::move(walk.form);
}

bool HostNames::OpenRoot(Walk& walk) {
  walk.dir = walk.KeptDescriptor(0);
  if (walk.dir.get() >= 0) return true;
  int fd = -1;
  if (HostStatus r = host_.OpenDir(walk.path, fd); !r.ok()) {
    RaiseUnlessUnnamed(r);
    return false;
  }
  walk.dir.Reset(fd);
  return true;
}

// The DOS name of part in the walk's directory: the last walk's, while the
// directory's stamps are still those it had settled at, else asked anew.
// The directory's record joins the walk's.
bool HostNames::NameComponent(Walk& walk, std::size_t i, const std::string& part, bool& known,
                              std::string& name) {
  HostStat st;
  const Ancestor* before = walk.Before(i, part);
  if (before != nullptr && before->settled) {
    if (HostStatus r = host_.Stat(walk.dir.get(), st); !r.ok()) {
      RaiseUnlessUnnamed(r);
      return false;
    }
    known = SameStamps(st, before->st);
    if (known) name = before->name;
  }
  if (!known) {
    if (HostStatus r = cache_.DosNameOf(walk.dir.get(), part, name, &st); !r.ok()) {
      RaiseUnlessUnnamed(r);
      return false;
    }
  }
  const bool settled = known || StampsSettled(st, walk.start);
  walk.settled = walk.settled && settled;
  ancestors_.push_back({walk.path, st, ScopedFd(host_), part, name, settled});
  if (!walk.path.ends_with('/')) walk.path += '/';
  walk.path += part;
  return true;
}

// The root of the drive moves down to a component that has no name to
// know, and to its current directory once the DOS form grows past the
// longest.
void HostNames::PlaceInForm(Walk& walk, const std::string& name, const std::string& host_path) {
  DosForm& form = walk.form;
  if (name.empty()) {
    form.root = walk.path;
    form.dos.clear();
    return;
  }
  form.dos += '\\';
  form.dos += name;
  if (form.dos.size() > kMaxCurrentDirectory) {
    walk.too_long = true;
    form.root = host_path;
    form.dos.clear();
  }
}

// Down into part. Unchanged since it had settled, the directory's entry part
// is the directory the last walk opened by that name.
bool HostNames::Descend(Walk& walk, std::size_t i, const std::string& part, bool known) {
  ScopedFd next = known ? walk.KeptDescriptor(i + 1) : ScopedFd(host_);
  if (next.get() < 0) {
    int fd = -1;
    if (HostStatus r = host_.OpenDirAt(walk.dir.get(), part, fd); !r.ok()) {
      RaiseUnlessUnnamed(r);
      return false;
    }
    next.Reset(fd);
  }
  KeepDescriptor(walk.dir);
  walk.dir = std::move(next);
  return true;
}

// The first kMaxKeptAncestors directories on the way keep their
// descriptors; deeper ones are asked by path.
void HostNames::KeepDescriptor(ScopedFd& dir) {
  if (!ancestors_.empty() && ancestors_.size() <= kMaxKeptAncestors && dir.get() >= 0) {
    ancestors_.back().fd = std::move(dir);
  }
}

// One directory on the way past the longest DOS form, the walk's: watched
// by its stamps, named no more; the walk goes down into part. False where
// it goes no further: at the working directory, or after a failure, which
// only keeps the walk from standing.
bool HostNames::WatchPastTheDosForm(Walk& walk, const std::string& part, bool last) {
  HostStat st;
  if (!host_.Stat(walk.dir.get(), st).ok()) {
    walk.settled = false;
    walk.dir.Reset();
    return false;
  }
  walk.settled = walk.settled && StampsSettled(st, walk.start);
  ancestors_.push_back({walk.path, st, ScopedFd(host_), part, {}, false});
  if (!walk.path.ends_with('/')) walk.path += '/';
  walk.path += part;
  if (last) return false;
  int fd = -1;
  if (!host_.OpenDirAt(walk.dir.get(), part, fd).ok()) {
    walk.settled = false;
    return false;
  }
  KeepDescriptor(walk.dir);
  walk.dir = ScopedFd(host_, fd);
  return true;
}

HostStatus HostNames::CurrentDescriptor(int& fd) {
  if (current_fd_.get() < 0) {
    // The working directory is opened as ".", not by its path: a folder
    // deeper than the host's longest path (which the drive is rooted at) has a
    // path that no open takes.
    int opened = -1;
    if (HostStatus r = host_.OpenDir(other_ ? std::string_view(current_host_) : ".", opened); !r.ok())
      return r;
    current_fd_.Reset(opened);
  }
  fd = current_fd_.get();
  return {};
}

}  // namespace lapscope
