#pragma once
// The DOS-name view of a host directory, and the cache that answers every
// lookup of a DOS name: by an index kept while the directory is unchanged
// (one fstat and a hash), or, for a plain name, by stats of its spellings,
// so that no lookup costs a read of a large directory that it can spare.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/name_table.h"
#include "host/host_files.h"

namespace lapscope {

struct DirEntry {
  std::string host_name;
  std::string dos_name;  // "." and ".." for those; empty when none could be made
  HostFileType type = HostFileType::Unknown;
  bool hidden = false;     // a host name that begins with a dot, "." and ".." apart
  bool dot_entry = false;  // "." or ".."
};

class DirIndex {
 public:
  DirIndex() = default;
  // From one read of a directory; entries stay in the order it gave them.
  DirIndex(std::vector<HostDirEntry> entries, bool utf8);
  // The lookups refer to the entries by index: moves keep them valid.
  DirIndex(DirIndex&&) = default;
  DirIndex& operator=(DirIndex&&) = default;
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;

  const std::vector<DirEntry>& entries() const { return entries_; }
  // The entry whose DOS name is dos_name ("." and ".." are never found).
  const DirEntry* FindDos(std::string_view dos_name) const;
  const DirEntry* FindHost(std::string_view host_name) const;
  // Whether a read of the directory gave just these entries, in this order.
  bool SameEntries(const std::vector<HostDirEntry>& entries) const;

 private:
  std::vector<DirEntry> entries_;
  // Indices into entries_, which hold the names.
  NameTable by_dos_;
  NameTable by_host_;
};

// Whether what was read of a directory with these stamps at the time `at`
// can be trusted for as long as the stamps stay: its last change was more
// than a clock tick of its file system before.
bool StampsSettled(const HostStat& st, HostTime at);

// The DOS names of the entries of host directories, for every lookup of
// HostNames (files/host_names.h), which also names the working directory.
//
// Invariants:
// - An index (the DOS names of every entry of one directory, from one read
//   and one sort) is trusted while one fstat of the directory finds the
//   device, inode, modification and change times it was read with, and only
//   when it was read more than a clock tick after the directory's last
//   change; otherwise it serves the call that read it and is read again on
//   the next.
// - What the spellings of a name told (its owner, or that it has none) is
//   kept by the same rule as an index: while the directory's stamps stay as
//   they were, and only when they had settled when it was asked.
// - That a directory tells the spellings of a name apart (one missing while
//   another is there: it does not fold case) is kept by the same rule, for
//   the last kMaxToldApart directories: whether a directory folds case is
//   fixed while it holds entries, and a change of it changes its stamps.
//   While it stands, the first spelling found is the owner without the stat
//   of another that confirms it.
// - Memory: at most kMaxCached indices, the least recently used going
//   first, the answers of the last kMaxProbed probes and kMaxToldApart
//   directories' stamps.
// - Every answer is the one the full index gives. Where no index is at hand
//   and a name is plain (Spellings::Probeable), its owner is asked of the
//   host by its spellings when that costs less than reading the directory
//   (ProbeBudget); a directory that may be searched but not read is asked so
//   whatever the cost.
class DirIndexCache {
 public:
  static constexpr std::size_t kMaxCached = 64;
  static constexpr std::size_t kMaxProbed = 8;
  static constexpr std::size_t kMaxToldApart = 4;

  DirIndexCache(HostFiles& host, bool utf8) : host_(host), utf8_(utf8) {}

  // The entry of dir whose DOS name is dos_name ("." and ".." are none).
  struct Found {
    bool found = false;
    std::string host_name;
    HostFileType type = HostFileType::Unknown;  // Unknown: a link, or a read without types
    bool hidden = false;                        // a host name that begins with a dot (an alias only)
  };
  HostStatus Find(int dir, std::string_view dos_name, Found& found);

  // The DOS name of the entry host_name of the open directory dir; empty
  // when it has none, or when the directory cannot be read and the name is
  // one only the index could tell (an alias). dir_stat, when given,
  // receives the directory's status as the lookup found it.
  HostStatus DosNameOf(int dir, std::string_view host_name, std::string& dos, HostStat* dir_stat = nullptr);

  // The index of the open directory dir, built again when the directory has
  // changed since. The pointer stays valid until the next call.
  HostStatus Get(int dir, const DirIndex*& index);

  // Directory reads so far, for tests of when a read is spared.
  std::size_t reads() const { return reads_; }

 private:
  // The cached index of the directory if it is still good.
  const DirIndex* Fresh(const HostStat& st);
  const DirIndex& Store(const HostStat& st, HostTime read_at, std::vector<HostDirEntry> entries);
  HostStatus Read(int dir, const HostStat& st, const DirIndex*& index);

  struct Cached {
    HostStat st;           // the directory's stamps when it was read
    bool suspect = false;  // built within a clock tick of the last change
    std::uint64_t used = 0;
    DirIndex index;
  };

  // The answer of an earlier probe of dos_name in a directory of these stamps.
  const Found* Probed(const HostStat& st, std::string_view dos_name) const;
  void KeepProbe(const HostStat& st, HostTime asked_at, std::string_view dos_name, const Found& found);

  struct Probe {
    HostStat st;           // the directory's stamps when it was asked
    std::string dos_name;  // empty: a free slot
    Found found;
  };

  bool ToldApart(const HostStat& st) const;
  void KeepToldApart(const HostStat& st, HostTime asked_at);

  HostFiles& host_;
  bool utf8_;
  std::array<Probe, kMaxProbed> probes_;
  std::size_t next_probe_ = 0;
  // The stamps of directories that told spellings apart.
  std::array<std::optional<HostStat>, kMaxToldApart> told_apart_;
  std::size_t next_told_apart_ = 0;
  std::uint64_t uses_ = 0;
  std::size_t reads_ = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Cached> cache_;
};

}  // namespace lapscope
