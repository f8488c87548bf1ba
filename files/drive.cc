#include "files/drive.h"

#include "files/resolve_path.h"

namespace lapscope {

std::optional<std::string> Drive::CurrentDirectoryOf(char drive) const {
  if (drive != 'C') return std::nullopt;
  return names_.CurrentDirectory();
}

Drive::Parent Drive::OpenParent(std::string_view resolved) {
  Parent p{{}, false, ScopedFd(host_), -1, false, {}};
  std::vector<std::string_view> parts;
  std::size_t i = 3;  // after "C:\"
  for (;;) {
    std::size_t j = i;
    while (j < resolved.size() && !IsSeparator(resolved[j])) ++j;
    parts.push_back(resolved.substr(i, j - i));
    if (j >= resolved.size()) break;
    i = j + 1;
  }
  p.last = std::string(parts.back());
  parts.pop_back();

  // Within the current directory the walk starts there.
  const std::optional<std::string>& current = names_.CurrentDirectory();
  const std::string& current_host = names_.CurrentHost();
  std::string_view start = names_.Root();
  std::size_t skip = 0;
  if (current && *current != "\\") {
    const std::string_view here = *current;  // such as \HOME\ALICE
    std::size_t depth = 0;
    std::size_t matched = 0;
    // The directories of the path, one more at a time, against the current
    // directory's DOS form.
    std::string joined;
    for (std::string_view part : parts) {
      joined += '\\';
      joined += part;
      ++depth;
      if (joined.size() > here.size()) break;
      if (joined == here) matched = depth;
    }
    if (matched != 0) {
      start = current_host;
      skip = matched;
    }
  }

  int fd = -1;
  if (start == current_host) {
    if (!(p.status = names_.CurrentDescriptor(p.kept)).ok()) return p;
  } else {
    if (!(p.status = host_.OpenDir(start, fd)).ok()) return p;
    p.dir.Reset(fd);
  }
  p.is_root = skip == 0;
  for (std::string_view part : parts) {
    if (skip > 0) {
      --skip;
      continue;
    }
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
