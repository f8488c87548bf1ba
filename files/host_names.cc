#include "files/host_names.h"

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
// can be known: C: is then rooted at the working directory. Any other
// failure of the walk (too many open files, no memory, an I/O error) tells
// nothing about the names and must not silently move the root.
void RaiseUnlessUnnamed(const HostStatus& failed) {
  if (failed.failure != HostFailure::Refused) RaiseHostError(HostStep::OpenPath, failed);
}

}  // namespace

void HostNames::TakeWorkingDirectory() {
  if (current_ && AncestorsUnchanged()) return;
  std::string cwd;
  if (!host_.GetCwd(cwd).ok()) {
    current_.reset();
    return;
  }
  // current_fd_ stays: it is the process's own working directory ("."),
  // whatever its path is now.
  if (std::optional<DosForm> form = DosFormOf(cwd)) {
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

// The DOS names of the path's components, each found in its parent. Where a
// directory may be searched but not read and a component's name is one only
// its index could tell, C: starts at that component: everything below it
// still has its DOS name.
std::optional<HostNames::DosForm> HostNames::DosFormOf(const std::string& host_path) {
  // What the last walk found: a directory on the way whose stamps are still
  // those it had settled at gives the same name again without its probes.
  std::vector<Ancestor> before = std::move(ancestors_);
  ancestors_.clear();
  ancestors_settled_ = false;
  const HostTime walk_start = host_.Now();
  bool settled = true;
  ScopedFd dir(host_);
  int fd = -1;
  if (!before.empty() && before[0].path == "/" && before[0].fd.get() >= 0) {
    dir = std::move(before[0].fd);
  } else {
    if (HostStatus r = host_.OpenDir("/", fd); !r.ok()) {
      RaiseUnlessUnnamed(r);
      return std::nullopt;
    }
    dir.Reset(fd);
  }
  DosForm form{"/", {}};
  std::string path = "/";
  const std::vector<std::string> parts = HostComponents(host_path);
  // Past the longest DOS form C: is rooted at the working directory; the
  // directories further down are named no more, only watched, so that the
  // walk can stand for them too. Whatever fails there only keeps the walk
  // from standing.
  bool too_long = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (too_long) {
      if (!WatchPastTheDosForm(dir, path, part, i + 1 == parts.size(), walk_start, settled)) break;
      continue;
    }
    std::string name;
    HostStat st;
    bool known = false;
    if (i < before.size() && before[i].settled && before[i].part == part && before[i].path == path) {
      if (HostStatus r = host_.Stat(dir.get(), st); !r.ok()) {
        RaiseUnlessUnnamed(r);
        return std::nullopt;
      }
      known = SameStamps(st, before[i].st);
      if (known) name = before[i].name;
    }
    if (!known) {
      if (HostStatus r = cache_.DosNameOf(dir.get(), part, name, &st); !r.ok()) {
        RaiseUnlessUnnamed(r);
        return std::nullopt;
      }
    }
    const bool this_settled = known || StampsSettled(st, walk_start);
    settled = settled && this_settled;
    ancestors_.push_back({path, st, ScopedFd(host_), part, name, this_settled});
    if (path.size() > 1) path += '/';
    path += part;
    if (name.empty()) {
      form.root = path;
      form.dos.clear();
    } else {
      form.dos += '\\';
      form.dos += name;
      if (form.dos.size() > kMaxCurrentDirectory) {
        too_long = true;
        form.root = host_path;
        form.dos.clear();
      }
    }
    if (i + 1 == parts.size()) break;  // the working directory itself names nothing here
    // Unchanged since it had settled, the directory's entry part is the
    // directory the last walk opened by that name.
    ScopedFd next(host_);
    if (known && i + 1 < before.size() && before[i + 1].path == path && before[i + 1].fd.get() >= 0) {
      next = std::move(before[i + 1].fd);
    } else {
      if (HostStatus r = host_.OpenDirAt(dir.get(), part, fd); !r.ok()) {
        RaiseUnlessUnnamed(r);
        return std::nullopt;
      }
      next.Reset(fd);
    }
    if (ancestors_.size() <= kMaxKeptAncestors) ancestors_.back().fd = std::move(dir);
    dir = std::move(next);
  }
  if (ancestors_.size() <= kMaxKeptAncestors && !ancestors_.empty() && dir.get() >= 0) {
    ancestors_.back().fd = std::move(dir);
  }
  if (form.dos.empty()) form.dos.assign(1, '\\');
  ancestors_settled_ = settled;
  return form;
}

// One directory on the way past the longest DOS form, dir: watched by its
// stamps, named no more; dir becomes its entry part. False where the walk
// goes no further: at the working directory, or after a failure, which only
// keeps the walk from standing.
bool HostNames::WatchPastTheDosForm(ScopedFd& dir, std::string& path, const std::string& part, bool last,
                                    HostTime walk_start, bool& settled) {
  HostStat st;
  if (!host_.Stat(dir.get(), st).ok()) {
    settled = false;
    dir.Reset();
    return false;
  }
  settled = settled && StampsSettled(st, walk_start);
  ancestors_.push_back({path, st, ScopedFd(host_), part, {}, false});
  if (path.size() > 1) path += '/';
  path += part;
  if (last) return false;
  int fd = -1;
  if (!host_.OpenDirAt(dir.get(), part, fd).ok()) {
    settled = false;
    return false;
  }
  if (ancestors_.size() <= kMaxKeptAncestors) ancestors_.back().fd = std::move(dir);
  dir = ScopedFd(host_, fd);
  return true;
}

HostStatus HostNames::CurrentDescriptor(int& fd) {
  if (current_fd_.get() < 0) {
    // The working directory is opened as ".", not by its path: a folder
    // deeper than the host's longest path (which C: is rooted at) has a
    // path that no open takes.
    int opened = -1;
    if (HostStatus r = host_.OpenDir(".", opened); !r.ok()) return r;
    current_fd_.Reset(opened);
  }
  fd = current_fd_.get();
  return {};
}

}  // namespace lapscope
