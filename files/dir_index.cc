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

DirIndex::DirIndex(std::vector<HostDirEntry> entries, bool utf8)
    : by_dos_(entries.size()), by_host_(entries.size()) {
  std::vector<std::string_view> names;
  names.reserve(entries.size());
  for (const HostDirEntry& e : entries) names.push_back(e.name);
  std::vector<std::string> dos = AssignDosNames(names, utf8);
  names.clear();  // the views end with the moves below
  entries_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    DirEntry& e = entries_[i];
    e.host_name = std::move(entries[i].name);
    e.dos_name = std::move(dos[i]);
    e.type = entries[i].type;
    e.dot_entry = e.host_name == "." || e.host_name == "..";
    e.hidden = !e.dot_entry && !e.host_name.empty() && e.host_name[0] == '.';
  }
  auto host_of = [this](std::uint32_t k) -> std::string_view { return entries_[k].host_name; };
  auto dos_of = [this](std::uint32_t k) -> std::string_view { return entries_[k].dos_name; };
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const DirEntry& e = entries_[i];
    auto index = static_cast<std::uint32_t>(i);
    std::uint32_t& by_host = by_host_.Slot(e.host_name, host_of);
    if (by_host == NameTable::kNone) by_host = index;
    if (e.dot_entry || e.dos_name.empty()) continue;
    std::uint32_t& by_dos = by_dos_.Slot(e.dos_name, dos_of);
    if (by_dos == NameTable::kNone) by_dos = index;
  }
}

bool DirIndex::SameEntries(const std::vector<HostDirEntry>& entries) const {
  if (entries.size() != entries_.size()) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name != entries_[i].host_name || entries[i].type != entries_[i].type) return false;
  }
  return true;
}

const DirEntry* DirIndex::FindDos(std::string_view dos_name) const {
  std::uint32_t k = by_dos_.Find(dos_name, [this](std::uint32_t i) -> std::string_view { return entries_[i].dos_name; });
  return k == NameTable::kNone ? nullptr : &entries_[k];
}

const DirEntry* DirIndex::FindHost(std::string_view host_name) const {
  std::uint32_t k = by_host_.Find(host_name, [this](std::uint32_t i) -> std::string_view { return entries_[i].host_name; });
  return k == NameTable::kNone ? nullptr : &entries_[k];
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
  // A read again within the tick of a change mostly finds what the index
  // holds: then its names stand as they are.
  if (!c.index.SameEntries(entries)) c.index = DirIndex(std::move(entries), utf8_);
  index = &c.index;
  return 0;
}

}  // namespace lapscope
