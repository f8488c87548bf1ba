#include "files/drive.h"

#include "files/resolve_path.h"

namespace lapscope {

std::optional<std::string_view> Drive::CurrentDirectoryOf(char drive) const {
  if (drive != letter_) return others_ ? others_(drive) : std::nullopt;
  const std::optional<std::string>& current = names_.CurrentDirectory();
  if (!current) return std::nullopt;
  return *current;
}

namespace {

// How much of the start of the path's directories (after "C:") is the
// current directory, such as \HOME\ALICE, whose DOS form has backslashes
// only: its length, or 0 when the path does not go through it. Whole
// components only: \HOME\AL is not within \HOME\ALICE.
std::size_t PrefixWithin(std::string_view dirs, std::string_view here) {
  if (dirs.size() < here.size()) return 0;
  if (dirs.size() > here.size() && !IsSeparator(dirs[here.size()])) return 0;
  if (dirs.compare(0, here.size(), here) == 0) return here.size();
  // Forward slashes typed as separators.
  for (std::size_t i = 0; i < here.size(); ++i) {
    if (IsSeparator(dirs[i]) ? here[i] != '\\' : dirs[i] != here[i]) return 0;
  }
  return here.size();
}

}  // namespace

Drive::Parent Drive::OpenParent(std::string_view resolved) {
  Parent p{{}, false, ScopedFd(host_), -1, false, {}, &names_};
  std::size_t cut = resolved.size();
  while (cut > 3 && !IsSeparator(resolved[cut - 1])) --cut;
  p.last = std::string(resolved.substr(cut));
  // The directories: "\TMP\TRACKS" of "C:\TMP\TRACKS\T.TRK", "" at the root.
  const std::string_view dirs = resolved.substr(2, cut - 3);

  // Within the current directory the walk starts there.
  const std::optional<std::string>& current = names_.CurrentDirectory();
  const std::string& current_host = names_.CurrentHost();
  std::string_view start = names_.Root();
  std::size_t within = 0;
  if (current && *current != "\\") within = PrefixWithin(dirs, *current);
  if (within != 0) start = current_host;

  int fd = -1;
  if (start == current_host) {
    if (!(p.status = names_.CurrentDescriptor(p.kept)).ok()) return p;
  } else {
    if (!(p.status = host_.OpenDir(start, fd)).ok()) return p;
    p.dir.Reset(fd);
  }
  p.is_root = within == 0;
  for (std::size_t i = within + 1; i <= dirs.size();) {
    std::size_t j = i;
    while (j < dirs.size() && !IsSeparator(dirs[j])) ++j;
    const std::string_view part = dirs.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    DirIndexCache::Found entry;
    if (!(p.status = names_.Find(p.fd(), part, entry)).ok()) return p;
    if (!entry.found) {
      p.missing = true;
      return p;
    }
    if (!(p.status = host_.OpenDirAt(p.fd(), entry.host_name, fd)).ok()) return p;
    p.dir.Reset(fd);
    p.is_root = false;
  }
  return p;
}

}  // namespace lapscope
