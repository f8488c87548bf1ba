#include "files/dir_index.h"

#include <algorithm>
#include <optional>

#include "files/dos_names.h"
#include "files/spellings.h"

namespace lapscope {
namespace {

// The granularity of a file system's stamps, as far as these show it:
// FAT's two seconds where neither carries a fraction of a second, else the
// coarsest power of ten of nanoseconds that both are whole multiples of
// (exFAT stamps by 10 ms, NTFS and SMB by 100 ns, most by 1 ns). A finer
// stamp is a whole multiple of one ten times coarser once in ten times: the
// guess errs on the side of keeping less.
std::int64_t GranularityNanos(const HostStat& st) {
  if (st.mtime.nsec == 0 && st.ctime.nsec == 0) return 2'000'000'000;
  std::int64_t g = 1;
  while (st.mtime.nsec % (g * 10) == 0 && st.ctime.nsec % (g * 10) == 0) g *= 10;
  return g;
}

std::int64_t Nanos(HostTime t) { return t.sec * 1'000'000'000 + t.nsec; }

// The way to a plain name's owner, by one fixed rule: a name of at most
// this many spellings (six letters) is found by a stat of each spelling up
// to the owner; any other by one read of its directory, whose index is then
// kept while the directory's stamps stand. The all-upper spelling, as the
// program's own names are, is asked first whatever the count. Either way
// gives the same answer (files/host_names.h); a check in a folder of any
// size costs a few stats or one read.
constexpr std::size_t kMaxStatSpellings = 64;

}  // namespace

bool StampsSettled(const HostStat& st, HostTime at) {
  // A later change is stamped at `at` or after, cut down to the
  // granularity: past the last stamp by a whole step, it moves the stamps;
  // short of that, another change may leave them as they are.
  return Nanos(at) >= std::max(Nanos(st.mtime), Nanos(st.ctime)) + GranularityNanos(st);
}

HiddenBy WhyHidden(std::string_view host_name, const HostAttributes& attributes) {
  if (host_name == "." || host_name == "..") return HiddenBy::None;
  if (attributes.known) {
    const bool marked = attributes.Has(HostAttributes::kHidden) || attributes.Has(HostAttributes::kSystem);
    return marked ? HiddenBy::Mark : HiddenBy::None;
  }
  return !host_name.empty() && host_name[0] == '.' ? HiddenBy::DotName : HiddenBy::None;
}

namespace {

// An entry that the stats of its spellings found, without a read.
DirIndexCache::Found FoundOf(std::string host_name, const HostStat& st) {
  const HiddenBy hidden = WhyHidden(host_name, st.attributes);
  return {true, std::move(host_name), st.type, hidden, st.attributes.bits != 0};
}

}  // namespace

DirIndex::DirIndex(std::vector<HostDirEntry> entries, bool utf8, const std::vector<HostShortName>& short_names)
    : by_dos_(entries.size()), by_host_(entries.size()) {
  std::vector<std::string> dos;
  {
    // The views end with the moves below; they are given back before the
    // index takes its room, as the short names' views are only made where
    // the host keeps short names (a listing of 100,000 entries holds its
    // peak memory here).
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const HostDirEntry& e : entries) names.push_back(e.name);
    std::vector<std::string_view> kept;
    if (!short_names.empty()) {
      kept.resize(entries.size());
      for (const HostShortName& s : short_names) {
        if (s.entry < kept.size()) kept[s.entry] = s.name;
      }
    }
    dos = AssignDosNames(names, utf8, kept.empty() ? nullptr : &kept);
  }
  entries_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    DirEntry& e = entries_[i];
    e.host_name = std::move(entries[i].name);
    e.dos_name = std::move(dos[i]);
    e.type = entries[i].type;
    e.dot_entry = e.host_name == "." || e.host_name == "..";
    e.hidden = WhyHidden(e.host_name, entries[i].attributes);
    e.marked = !e.dot_entry && entries[i].attributes.bits != 0;
  }
  std::vector<HostDirEntry>().swap(entries);
  std::vector<std::string>().swap(dos);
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

DirIndexCache::Known& DirIndexCache::KnownOf(const HostStat& st) {
  auto key = std::make_pair(st.dev, st.ino);
  auto it = known_.find(key);
  if (it == known_.end()) {
    if (known_.size() >= kMaxCached) {
      known_.erase(std::min_element(known_.begin(), known_.end(), [](const auto& a, const auto& b) {
        return a.second.used < b.second.used;
      }));
    }
    it = known_.emplace(key, Known{}).first;
    it->second.st = st;
  } else if (!SameStamps(it->second.st, st)) {
    it->second = Known{};  // changed since: nothing learnt of it stands
    it->second.st = st;
  }
  it->second.used = ++uses_;
  return it->second;
}

HostStatus DirIndexCache::Read(int dir, Known& k, bool settled, const DirIndex*& index) {
  std::vector<HostDirEntry> entries;
  std::vector<HostShortName> short_names;
  ++reads_;
  if (HostStatus r = host_.ReadDir(dir, entries, short_names); !r.ok()) return r;
  if (settled) {
    index = &k.index.emplace(std::move(entries), utf8_, short_names);
  } else {
    unsettled_ = DirIndex(std::move(entries), utf8_, short_names);
    index = &unsettled_;
  }
  return {};
}

void DirIndexCache::Keep(Known& k, std::string_view dos_name, const Found& found) {
  k.answers[k.next_answer] = Answer{std::string(dos_name), found};
  k.next_answer = (k.next_answer + 1) % kMaxProbed;
}

HostStatus DirIndexCache::Get(int dir, const DirIndex*& index) {
  HostStat st;
  if (HostStatus r = host_.Stat(dir, st); !r.ok()) return r;
  Known& k = KnownOf(st);
  if (k.index) {
    index = &*k.index;
    return {};
  }
  return Read(dir, k, Settled(st), index);
}

HostStatus DirIndexCache::Find(int dir, std::string_view dos_name, Found& found) {
  found = Found{};
  HostStat st;
  if (HostStatus r = host_.Stat(dir, st); !r.ok()) return r;
  Known& k = KnownOf(st);
  const DirIndex* index = k.index ? &*k.index : nullptr;
  if (index == nullptr) {
    // Only plain names are probed: a kept answer needs no look at the name.
    for (const Answer& a : k.answers) {
      if (!a.dos_name.empty() && a.dos_name == dos_name) {
        found = a.found;
        return {};
      }
    }
    const bool settled = Settled(st);
    if (Spellings::Probeable(dos_name)) {
      const bool all = Spellings(dos_name).Count() <= kMaxStatSpellings;
      ProbeResult probe = ProbeOwner(host_, dir, dos_name, all);
      if (!probe.status.ok()) return probe.status;
      if (probe.kind != ProbeResult::Kind::NeedRead) {
        if (probe.kind == ProbeResult::Kind::Owner) found = FoundOf(std::move(probe.host_name), probe.st);
        if (settled) Keep(k, dos_name, found);
        return {};
      }
    }
    HostStatus r = Read(dir, k, settled, index);
    if (r == HostFailure::Refused && Spellings::Probeable(dos_name)) {
      // Searched but not read: the spellings tell, however many; where
      // every spelling is one file, the one that exists is taken.
      ProbeResult probe = ProbeOwner(host_, dir, dos_name, true);
      if (!probe.status.ok()) return probe.status;
      if (!probe.host_name.empty()) found = FoundOf(std::move(probe.host_name), probe.st);
      return {};
    }
    if (!r.ok()) return r;
  }
  if (const DirEntry* entry = index->FindDos(dos_name)) {
    found = Found{true, entry->host_name, entry->type, entry->hidden, entry->marked};
  }
  return {};
}

namespace {

// Whether a spelling before host_name in byte order exists as another file,
// which would then keep the DOS name; nothing when it cannot tell.
std::optional<bool> EarlierSpellingExists(HostFiles& host, int dir, std::string_view host_name,
                                          const Spellings& spellings, HostStatus& status) {
  const std::size_t at = spellings.IndexOf(host_name);
  HostStat self;
  bool have_self = false;
  for (std::size_t i = 0; i < at; ++i) {
    HostStat st;
    HostStatus r;
    const std::size_t next = FirstSpellingThatExists(host, dir, spellings, i, at, st, r);
    if (next == at) break;
    i = next;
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
  Known& k = KnownOf(st);
  const DirIndex* index = k.index ? &*k.index : nullptr;
  const std::string own = ValidShortName(HostNameToCp437(host_name, utf8_));
  const bool probeable = !own.empty() && Spellings::Probeable(own) && own.size() == host_name.size();
  if (index == nullptr) {
    const bool settled = Settled(st);
    if (probeable) {
      // The spellings before the host's own in byte order: none for the
      // all-upper one.
      const Spellings spellings(own);
      if (spellings.IndexOf(host_name) == 0 || spellings.Count() <= kMaxStatSpellings) {
        HostStatus status;
        std::optional<bool> earlier = EarlierSpellingExists(host_, dir, host_name, spellings, status);
        if (!status.ok()) return status;
        if (earlier && !*earlier) {
          dos = own;
          return {};
        }
      }
    }
    HostStatus r = Read(dir, k, settled, index);
    if (r == HostFailure::Refused) {
      // Searched but not read: the name is known where the spellings tell it.
      if (!probeable) return {};
      HostStatus status;
      std::optional<bool> earlier = EarlierSpellingExists(host_, dir, host_name, Spellings(own), status);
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
