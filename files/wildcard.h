#pragma once
// Short-name patterns as the PC file system matches them: the name and the
// extension are fields of 8 and 3 characters; "*" fills the rest of its
// field with "?", and "?" matches any character or the end of the field.

#include <array>
#include <string>
#include <string_view>

namespace lapscope {

// A pattern taken into its fields once, for matching every entry of a
// directory against it.
class ShortPattern {
 public:
  // pattern: the last component of a resolved path, such as "*.TRK".
  explicit ShortPattern(std::string_view pattern);

  // dos_name: a DOS name, or "." or "..".
  bool Matches(std::string_view dos_name) const;

  // No "?" in either field (none typed, no "*"): the pattern matches at most
  // the one name ExactName gives, as DOS names are unique in a directory.
  bool Exact() const { return !any_wildcard_; }
  // The DOS name an exact pattern matches: the fields without their padding
  // ("TRACK1." gives "TRACK1"). A name that holds a space matches no entry.
  std::string ExactName() const;

 private:
  std::array<char, 11> chars_;  // the name in 0-7, the extension in 8-10
  bool any_wildcard_ = false;
  bool all_wildcard_ = false;  // "*.*": every name matches
};

bool MatchesPattern(std::string_view pattern, std::string_view dos_name);

}  // namespace lapscope
