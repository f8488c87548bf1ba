#pragma once
// The DOS-name view of a host directory (the index of one read), and what
// HostNames knows of each directory while it stands.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_layer.h"
#include "files/name_table.h"
#include "host/host_files.h"

namespace lapscope {

struct DirEntry {
  std::string host_name;
  std::string dos_name;  // "." and ".." for those; empty when none could be made
  HostFileType type = HostFileType::Unknown;
  // Left out of every search, and why: marked hidden or system where the
  // file system keeps marks, else a host name that begins with a dot; "."
  // and ".." never.
  HiddenBy hidden = HiddenBy::None;
  bool dot_entry = false;  // "." or ".."
  // Marked read-only, hidden, system or archive: a directory so marked is
  // listed without "<DIR> ".
  bool marked = false;
};

// Why an entry of these marks and host name is left out of searches; the
// one place that rule is decided.
HiddenBy WhyHidden(std::string_view host_name, const HostAttributes& attributes);

class DirIndex {
 public:
  DirIndex() = default;
  // From one read of a directory and the short names that the file system
  // keeps for its entries; entries stay in the order the read gave them.
  DirIndex(std::vector<HostDirEntry> entries, bool utf8, const std::vector<HostShortName>& short_names = {});
  // The lookups refer to the entries by index: moves keep them valid.
  DirIndex(DirIndex&&) = default;
  DirIndex& operator=(DirIndex&&) = default;
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;

  const std::vector<DirEntry>& entries() const { return entries_; }
  // The entry whose DOS name is dos_name ("." and ".." are never found).
  const DirEntry* FindDos(std::string_view dos_name) const;
  const DirEntry* FindHost(std::string_view host_name) const;

 private:
  std::vector<DirEntry> entries_;
  // Indices into entries_, which hold the names.
  NameTable by_dos_;
  NameTable by_host_;
};

// Whether what was learnt at the time `at` of a directory with these stamps
// may be kept for as long as the stamps stay: `at`, by HostFiles::Now(), is
// past the directory's last stamp by a step of its file system's stamps, so
// that any later change moves them. The one place the settled-tick rule of
// files/host_names.h is decided.
bool StampsSettled(const HostStat& st, HostTime at);

// What is known of the entries of host directories, for every lookup of
// HostNames: one record per directory, kept and bounded as
// files/host_names.h states.
class DirIndexCache {
 public:
  static constexpr std::size_t kMaxCached = 64;  // directories with a record
  static constexpr std::size_t kMaxProbed = 8;   // kept answers of one directory

  DirIndexCache(HostFiles& host, bool utf8) : host_(host), utf8_(utf8) {}

  // The entry of dir whose DOS name is dos_name ("." and ".." are none).
  struct Found {
    bool found = false;
    std::string host_name;
    HostFileType type = HostFileType::Unknown;  // Unknown: a link, or a read without types
    HiddenBy hidden = HiddenBy::None;           // left out of searches (DirEntry::hidden)
    bool marked = false;                        // DirEntry::marked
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
  struct Answer {
    std::string dos_name;  // empty: a free slot
    Found found;
  };
  // What is known of one directory while its stamps stand, kept only when
  // it was learnt after the stamps had settled.
  struct Known {
    HostStat st;
    std::uint64_t used = 0;
    std::optional<DirIndex> index;
    std::array<Answer, kMaxProbed> answers;
    std::size_t next_answer = 0;
  };
  // The record of the directory of these stamps: a new one when they moved.
  Known& KnownOf(const HostStat& st);
  // Whether what is learnt now of the directory may be kept.
  bool Settled(const HostStat& st) { return StampsSettled(st, host_.Now()); }
  HostStatus Read(int dir, Known& k, bool settled, const DirIndex*& index);
  void Keep(Known& k, std::string_view dos_name, const Found& found);

  HostFiles& host_;
  bool utf8_;
  std::uint64_t uses_ = 0;
  std::size_t reads_ = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Known> known_;
  // An index read within a tick of its directory's change: it serves the
  // call that read it alone.
  DirIndex unsettled_;
};

}  // namespace lapscope
