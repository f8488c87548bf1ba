/*
 * Turns a DOS name into its upper and lower case variants, numbered by a bit per letter, and asks
 * the host for them in that order to find the owner. At and IndexOf are inverses over the same
 * letter positions. ProbeOwner walks the numbers through FirstSpellingThatExists, then stats the
 * last spelling if the first try already hit.
 */
#include "files/spellings.h"

#include "files/resolve_path.h"

namespace lapscope {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool Spellings::Probeable(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  for (char c : dos_name) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above 0x7F where it is
    // not.
    if (c <= 0x20 || c >= 0x7F || c == '~' || c == '`') return false;
  }
  return true;
}

Spellings::Spellings(std::string_view dos_name) : upper_(dos_name) {
  for (std::size_t k = 0; k < upper_.size(); ++k) {
    upper_[k] = UpperAscii(upper_[k]);
    // A position is kept in one byte, so it must stay below 256; "T1.RK" gives 0, 3 and 4, thus 8
    // spellings.
    if (IsLetter(upper_[k])) letters_ += static_cast<char>(k);
  }
}

std::string Spellings::At(std::size_t i) const {
  std::string s = upper_;
  const std::size_t n = letters_.size();
  // The leftmost letter is the most significant bit: upper case (0) sorts
  // before lower case (1) in byte order.
  for (std::size_t b = 0; b < n; ++b) {
    // For "T1.RK", i = 5 is binary 101: T and K go lower, R stays, giving "t1.Rk".
    if ((i >> (n - 1 - b)) & 1U) {
      char& c = s[static_cast<unsigned char>(letters_[b])];
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

std::size_t Spellings::IndexOf(std::string_view host_name) const {
  if (host_name.size() != upper_.size()) return Count();
  std::size_t i = 0;
  std::size_t b = 0;
  for (std::size_t k = 0; k < upper_.size(); ++k) {
    const char c = host_name[k];
    if (UpperAscii(c) != upper_[k]) return Count();
    if (b < letters_.size() && static_cast<unsigned char>(letters_[b]) == k) {
      i = (i << 1) | (c != upper_[k] ? 1U : 0U);
      ++b;
    }
  }
  return i;
}

std::size_t FirstSpellingThatExists(HostFiles& host, int dir, const Spellings& spellings, std::size_t from,
                                    std::size_t to, HostStat& st, HostStatus& status) {
  for (std::size_t i = from; i < to; ++i) {
    status = host.EntryAt(dir, spellings.At(i), st);
    // A failure other than Missing stops the search too, so the caller must look at status before
    // it uses st.
    if (!(status == HostFailure::Missing)) return i;
  }
  return to;
}

ProbeResult ProbeOwner(HostFiles& host, int dir, std::string_view dos_name, bool all) {
  ProbeResult r;
  const Spellings spellings(dos_name);
  const std::size_t count = spellings.Count();
  const std::size_t tries = all ? count : 1;
  HostStat st;
  HostStatus asked;
  const std::size_t at = FirstSpellingThatExists(host, dir, spellings, 0, tries, st, asked);
  const bool some_missing = at > 0;
  if (at < tries) {
    if (!asked.ok()) {
      r.status = asked;
      return r;
    }
    r.host_name = spellings.At(at);
    r.st = st;
  }
  if (r.host_name.empty()) {
    // A name without letters has one spelling, so even a single try settles that nobody owns it.
    r.kind = tries == count ? ProbeResult::Kind::NoOwner : ProbeResult::Kind::NeedRead;
    return r;
  }
  // Found at once: a file system that folds case finds every spelling, so
  // one other spelling must be missing, or be another file.
  if (!some_missing && count > 1) {
    HostStat other;
    HostStatus status = host.EntryAt(dir, spellings.At(count - 1), other);
    // host_name and st stay filled here, while kind keeps its default.
    if (status.ok() && other.dev == r.st.dev && other.ino == r.st.ino) return r;  // NeedRead
    if (!status.ok() && !(status == HostFailure::Missing)) {
      r.status = status;
      r.host_name.clear();
      return r;
    }
  }
  r.kind = ProbeResult::Kind::Owner;
  return r;
}

}  // namespace lapscope
