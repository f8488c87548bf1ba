#include "files/dir_index.h"

#include <algorithm>

#include "files/dos_names.h"

namespace lapscope {
namespace {

// Directories kept at once; a run touches a handful.
constexpr std::size_t kMaxCached = 64;

// The granularity of the file system's time stamps: the kernel's coarse
// clock where stamps carry nanoseconds, whole seconds (two on FAT) where
// they do not.
std::int64_t TickNanos(const HostStat& st) {
  if (st.mtime.nsec == 0 && st.ctime.nsec == 0) return 2'000'000'000;
  return 20'000'000;
}

std::int64_t Nanos(HostTime t) { return t.sec * 1'000'000'000 + t.nsec; }

}  // namespace

DirIndex::DirIndex(std::vector<HostDirEntry> entries, bool utf8) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const HostDirEntry& e : entries) names.push_back(e.name);
  std::vector<std::string> dos = AssignDosNames(names, utf8);
  entries_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    DirEntry e;
    e.host_name = std::move(entries[i].name);
    e.dos_name = std::move(dos[i]);
    e.type = entries[i].type;
    e.dot_entry = e.host_name == "." || e.host_name == "..";
    e.hidden = !e.dot_entry && !e.host_name.empty() && e.host_name[0] == '.';
    entries_.push_back(std::move(e));
  }
  // The views point into entries_, which no longer changes.
  by_dos_.reserve(entries_.size());
  by_host_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const DirEntry& e = entries_[i];
    by_host_.emplace(e.host_name, static_cast<std::uint32_t>(i));
    if (!e.dot_entry && !e.dos_name.empty()) by_dos_.emplace(e.dos_name, static_cast<std::uint32_t>(i));
  }
}

const DirEntry* DirIndex::FindDos(std::string_view dos_name) const {
  auto it = by_dos_.find(dos_name);
  return it == by_dos_.end() ? nullptr : &entries_[it->second];
}

const DirEntry* DirIndex::FindHost(std::string_view host_name) const {
  auto it = by_host_.find(host_name);
  return it == by_host_.end() ? nullptr : &entries_[it->second];
}

int DirIndexCache::Get(int dir, const DirIndex*& index) {
  HostStat st;
  if (int err = host_.Stat(dir, st)) return err;
  auto key = std::make_pair(st.dev, st.ino);
  auto it = cache_.find(key);
  if (it != cache_.end() && !it->second.suspect && it->second.mtime == st.mtime &&
      it->second.ctime == st.ctime) {
    it->second.used = ++uses_;
    index = &it->second.index;
    return 0;
  }
  // A change within the same tick as this read would leave the stamps as
  // they are now: such an index serves this call only and is read again on
  // the next.
  HostTime read_at = host_.Now();
  std::vector<HostDirEntry> entries;
  if (int err = host_.ReadDir(dir, entries)) return err;
  if (it == cache_.end()) {
    if (cache_.size() >= kMaxCached) {
      cache_.erase(std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
        return a.second.used < b.second.used;
      }));
    }
    it = cache_.emplace(key, Cached{}).first;
  }
  Cached& c = it->second;
  c.mtime = st.mtime;
  c.ctime = st.ctime;
  c.suspect = Nanos(read_at) - std::max(Nanos(st.mtime), Nanos(st.ctime)) <= TickNanos(st);
  c.used = ++uses_;
  c.index = DirIndex(std::move(entries), utf8_);
  index = &c.index;
  return 0;
}

}  // namespace lapscope
