#pragma once
// The DOS-name view of a host directory, and the cache that keeps one per
// directory while the directory is unchanged, so that a lookup costs one
// fstat and a hash, not a read of the directory.

#include <cstdint>
#include <map>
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
  bool hidden = false;  // a host name that begins with a dot, "." and ".." apart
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

// The DOS name of one entry of a directory read as entries, where it can be
// told without the whole index: the entry's own valid short name when no
// other name before it in host byte order gives the same one. Empty when
// only the index can tell (an alias, or a contested name).
std::string OwnDosName(std::string_view host_name, const std::vector<HostDirEntry>& entries, bool utf8);

// Whether what was read of a directory with these stamps at the time `at`
// can be trusted for as long as the stamps stay: its last change was more
// than a clock tick of its file system before.
bool StampsSettled(const HostStat& st, HostTime at);

class DirIndexCache {
 public:
  DirIndexCache(HostFiles& host, bool utf8) : host_(host), utf8_(utf8) {}

  // The DOS name of the entry host_name of the open directory dir, through
  // the index when one is at hand or needed, else by OwnDosName: the walk
  // up the working directory needs one name of each of its ancestors, whose
  // whole index a single check need not build. Empty when the entry has
  // none; fails as the host call failed. dir_stat, when given, receives the
  // directory's status as the lookup found it.
  HostStatus DosNameOf(int dir, std::string_view host_name, std::string& dos, HostStat* dir_stat = nullptr);

  // The index of the open directory dir, built again when the directory has
  // changed since; fails as the host call failed. The pointer stays valid
  // until the next Get.
  HostStatus Get(int dir, const DirIndex*& index);

 private:
  struct Cached;
  // The cached index of the directory if it is still good.
  const DirIndex* Fresh(const HostStat& st);
  const DirIndex& Store(const HostStat& st, HostTime read_at, std::vector<HostDirEntry> entries);

  struct Cached {
    HostTime mtime;
    HostTime ctime;
    bool suspect = false;  // built within a clock tick of the last change
    std::uint64_t used = 0;
    DirIndex index;
  };

  HostFiles& host_;
  bool utf8_;
  std::uint64_t uses_ = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Cached> cache_;
  // One entry's own DOS name per directory, told without its index.
  struct Glance {
    HostTime mtime;
    HostTime ctime;
    bool suspect = false;
    std::string host_name;
    std::string dos_name;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, Glance> glanced_;
};

}  // namespace lapscope
