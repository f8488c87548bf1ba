#pragma once
// The host names that can own a plain DOS name, and the owner found among
// them by asking the host for each name instead of reading the directory.
//
// A spelling of a DOS name is the same bytes with any of its letters in
// lower case; a plain name's owner is the first of its spellings in byte
// order that exists (files/host_names.h). Spelling i, for i from 0 to
// Count() - 1, is the i-th in byte order: 0 is all upper case, Count() - 1
// all lower case.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace lapscope {

class Spellings {
 public:
  // Whether a DOS name's owner can be told from its spellings alone: every
  // byte printable ASCII and no "~" (an alias is only in the index) and no
  // "`" (a file system that normalises names takes another character for
  // it). Others need the directory read.
  static bool Probeable(std::string_view dos_name);

  explicit Spellings(std::string_view dos_name);
  std::size_t Count() const { return std::size_t{1} << letters_.size(); }
  std::string At(std::size_t i) const;
  // The index of host_name among the spellings; Count() when it is none.
  std::size_t IndexOf(std::string_view host_name) const;

 private:
  std::string upper_;
  std::string letters_;  // positions of the letters, left to right, as bytes
};

// What the spellings of a name tell about its owner in one directory.
struct ProbeResult {
  enum class Kind {
    Owner,     // host_name is the owner; st its entry's status (links not followed)
    NoOwner,   // no spelling exists: the name is nobody's
    NeedRead,  // only a read of the directory can tell (see ProbeOwner); host_name
               // is the spelling found, if any
  };
  Kind kind = Kind::NeedRead;
  std::string host_name;
  HostStat st;
  HostStatus status;  // a failure other than a missing entry ends the probe
};

// The first i from `from` up to `to` whose spelling EntryAt does not find
// missing, asked in order, with what EntryAt gave for it in st and status;
// `to` when every one is missing.
std::size_t FirstSpellingThatExists(HostFiles& host, int dir, const Spellings& spellings, std::size_t from,
                                    std::size_t to, HostStat& st, HostStatus& status);

// Looks for the owner of dos_name among the entries of dir: with `all`, by
// a stat of each spelling in byte order up to the first that exists (and
// one more to confirm it); otherwise of the all-upper spelling alone. A
// found spelling counts as the owner only when the directory told it apart
// from its other spellings: another spelling was missing, or exists as
// another file. When every spelling tried exists as the same file (a file
// system that folds case, or hard links) or a spelling not tried could own
// it, it is NeedRead.
ProbeResult ProbeOwner(HostFiles& host, int dir, std::string_view dos_name, bool all);

}  // namespace lapscope
