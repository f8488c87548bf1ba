#include "files/dir_index.h"

#include <algorithm>
#include <optional>

#include "files/dos_names.h"
#include "files/spellings.h"

namespace lapscope {
namespace {

// The granularity of the file system's time stamps: the kernel's coarse
// clock where stamps carry nanoseconds, whole seconds (two on FAT) where
// they do not.
std::int64_t TickNanos(const HostStat& st) {
  if (st.mtime.nsec == 0 && st.ctime.nsec == 0) return 2'000'000'000;
  return 20'000'000;
}

std::int64_t Nanos(HostTime t) { return t.sec * 1'000'000'000 + t.nsec; }

// Read within a clock tick of the directory's last change: a change in the
// same tick would leave the stamps as they are, so what was read is not
// trusted beyond this use.
bool Suspect(const HostStat& st, HostTime read_at) {
  return Nanos(read_at) - std::max(Nanos(st.mtime), Nanos(st.ctime)) <= TickNanos(st);
}

}  // namespace

bool StampsSettled(const HostStat& st, HostTime at) { return !Suspect(st, at); }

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
  std::uint32_t k =
      by_dos_.Find(dos_name, [this](std::uint32_t i) -> std::string_view { return entries_[i].dos_name; });
  return k == NameTable::kNone ? nullptr : &entries_[k];
}

const DirEntry* DirIndex::FindHost(std::string_view host_name) const {
  std::uint32_t k =
      by_host_.Find(host_name, [this](std::uint32_t i) -> std::string_view { return entries_[i].host_name; });
  return k == NameTable::kNone ? nullptr : &entries_[k];
}

const DirIndex* DirIndexCache::Fresh(const HostStat& st) {
  auto it = cache_.find(std::make_pair(st.dev, st.ino));
  if (it == cache_.end() || it->second.suspect || !SameStamps(it->second.st, st)) return nullptr;
  it->second.used = ++uses_;
  return &it->second.index;
}

const DirIndex& DirIndexCache::Store(const HostStat& st, HostTime read_at, std::vector<HostDirEntry> entries) {
  auto key = std::make_pair(st.dev, st.ino);
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    if (cache_.size() >= kMaxCached) {
      cache_.erase(std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
        return a.second.used < b.second.used;
      }));
    }
    it = cache_.emplace(key, Cached{}).first;
  }
  Cached& c = it->second;
  c.st = st;
  c.suspect = Suspect(st, read_at);
  c.used = ++uses_;
  // A read again within the tick of a change mostly finds what the index
  // holds: then its names stand as they are.
  if (!c.index.SameEntries(entries)) c.index = DirIndex(std::move(entries), utf8_);
  return c.index;
}

HostStatus DirIndexCache::Read(int dir, const HostStat& st, const DirIndex*& index) {
  // A change within the same tick as this read would leave the stamps as
  // they are now: such an index serves this call only and is read again on
  // the next.
  HostTime read_at = host_.Now();
  std::vector<HostDirEntry> entries;
  ++reads_;
  if (HostStatus r = host_.ReadDir(dir, entries); !r.ok()) return r;
  index = &Store(st, read_at, std::move(entries));
  return {};
}

HostStatus DirIndexCache::Get(int dir, const DirIndex*& index) {
  HostStat st;
  if (HostStatus r = host_.Stat(dir, st); !r.ok()) return r;
  if ((index = Fresh(st)) != nullptr) return {};
  return Read(dir, st, index);
}

HostStatus DirIndexCache::Find(int dir, std::string_view dos_name, Found& found) {
  found = Found{};
  HostStat st;
  if (HostStatus r = host_.Stat(dir, st); !r.ok()) return r;
  const DirIndex* index = Fresh(st);
  if (index == nullptr) {
    // Only plain names are probed: a kept answer needs no look at the name.
    if (const Found* known = Probed(st, dos_name)) {
      found = *known;
      return {};
    }
    if (Spellings::Probeable(dos_name)) {
      const HostTime asked_at = host_.Now();
      ProbeResult probe = ProbeOwner(host_, dir, dos_name, ProbeBudget(st), ToldApart(st));
      if (!probe.status.ok()) return probe.status;
      if (probe.told_apart) KeepToldApart(st, asked_at);
      if (probe.kind != ProbeResult::Kind::NeedRead) {
        if (probe.kind == ProbeResult::Kind::Owner)
          found = Found{true, std::move(probe.host_name), probe.st.type, false};
        KeepProbe(st, asked_at, dos_name, found);
        return {};
      }
    }
    HostStatus r = Read(dir, st, index);
    if (r == HostFailure::Refused && Spellings::Probeable(dos_name)) {
      // Searched but not read: the spellings tell whatever they cost; where
      // every spelling is one file, the one that exists is taken.
      ProbeResult probe = ProbeOwner(host_, dir, dos_name, Spellings(dos_name).Count());
      if (!probe.status.ok()) return probe.status;
      if (!probe.host_name.empty()) found = Found{true, std::move(probe.host_name), probe.st.type, false};
      return {};
    }
    if (!r.ok()) return r;
  }
  if (const DirEntry* entry = index->FindDos(dos_name)) {
    found = Found{true, entry->host_name, entry->type, entry->hidden};
  }
  return {};
}

const DirIndexCache::Found* DirIndexCache::Probed(const HostStat& st, std::string_view dos_name) const {
  for (const Probe& p : probes_) {
    if (!p.dos_name.empty() && p.dos_name == dos_name && SameStamps(p.st, st)) return &p.found;
  }
  return nullptr;
}

void DirIndexCache::KeepProbe(const HostStat& st, HostTime asked_at, std::string_view dos_name,
                              const Found& found) {
  // Asked within a tick of the directory's last change: a change in the
  // same tick would leave the stamps as they are.
  if (Suspect(st, asked_at)) return;
  probes_[next_probe_] = Probe{st, std::string(dos_name), found};
  next_probe_ = (next_probe_ + 1) % kMaxProbed;
}

bool DirIndexCache::ToldApart(const HostStat& st) const {
  return std::any_of(told_apart_.begin(), told_apart_.end(),
                     [&](const std::optional<HostStat>& s) { return s && SameStamps(*s, st); });
}

void DirIndexCache::KeepToldApart(const HostStat& st, HostTime asked_at) {
  if (Suspect(st, asked_at) || ToldApart(st)) return;
  told_apart_[next_told_apart_] = st;
  next_told_apart_ = (next_told_apart_ + 1) % kMaxToldApart;
}

namespace {

// Whether a spelling before host_name in byte order exists as another file,
// which would then keep the DOS name; nothing when the budget cannot tell.
std::optional<bool> EarlierSpellingExists(HostFiles& host, int dir, std::string_view host_name,
                                          std::string_view own, std::size_t budget, HostStatus& status) {
  const Spellings spellings(own);
  const std::size_t at = spellings.IndexOf(host_name);
  if (at > budget) return std::nullopt;
  HostStat self;
  bool have_self = false;
  for (std::size_t i = 0; i < at; ++i) {
    HostStat st;
    HostStatus r = host.EntryAt(dir, spellings.At(i), st);
    if (r == HostFailure::Missing) continue;
    if (!r.ok()) {
      status = r;
      return std::nullopt;
    }
    // A file system that folds case finds the entry itself by every spelling.
    if (!have_self) {
      if (HostStatus s = host.EntryAt(dir, host_name, self); !s.ok()) {
        status = s;
        return std::nullopt;
      }
      have_self = true;
    }
    if (st.dev != self.dev || st.ino != self.ino) return true;
    // The same file: folded case, or a hard link that only the index tells.
    if (self.type != HostFileType::Directory) return std::nullopt;
  }
  return false;
}

}  // namespace

HostStatus DirIndexCache::DosNameOf(int dir, std::string_view host_name, std::string& dos, HostStat* dir_stat) {
  dos.clear();
  HostStat st;
  if (HostStatus r = host_.Stat(dir, st); !r.ok()) return r;
  if (dir_stat != nullptr) *dir_stat = st;
  const DirIndex* index = Fresh(st);
  const std::string own = ValidShortName(HostNameToCp437(host_name, utf8_));
  const bool probeable = !own.empty() && Spellings::Probeable(own) && own.size() == host_name.size();
  if (index == nullptr && probeable) {
    HostStatus status;
    std::optional<bool> earlier = EarlierSpellingExists(host_, dir, host_name, own, ProbeBudget(st), status);
    if (!status.ok()) return status;
    if (earlier && !*earlier) {
      dos = own;
      return {};
    }
  }
  if (index == nullptr) {
    HostStatus r = Read(dir, st, index);
    if (r == HostFailure::Refused) {
      // Searched but not read: the name is known where the spellings tell it.
      if (!probeable) return {};
      HostStatus status;
      std::optional<bool> earlier =
          EarlierSpellingExists(host_, dir, host_name, own, Spellings(own).Count(), status);
      if (!status.ok()) return status;
      if (earlier && !*earlier) dos = own;
      return {};
    }
    if (!r.ok()) return r;
  }
  const DirEntry* entry = index->FindHost(host_name);
  if (entry != nullptr) dos = entry->dos_name;
  return {};
}

}  // namespace lapscope
