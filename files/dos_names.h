#pragma once
// The one DOS name of every host directory entry: the entry's own name when
// it is a valid short name (upper-cased a to z), else an alias such as
// SPRINT~1.TRK. The result depends only on the set of names, never on the
// order the directory yields them.

#include <string>
#include <string_view>
#include <vector>

namespace lapscope {

// The host name in code page 437: decoded from UTF-8 when utf8, byte for
// byte otherwise. A character without a code page 437 glyph, or a byte that
// is no UTF-8, becomes 0x00 (never part of a DOS name).
std::string HostNameToCp437(std::string_view host_name, bool utf8);

// The host name of a DOS name typed by the user, for creating a file.
std::string DosNameToHost(std::string_view dos_name, bool utf8);

// The name as a DOS name when it is a valid short name: 1 to 8 characters,
// optionally a dot and 1 to 3 more, none a name may not hold; empty if not.
std::string ValidShortName(std::string_view cp437_name);

// The alias parts of a name that is no valid short name: the name part with
// spaces and dots removed and the forbidden characters as "_", and the
// extension (the part after the last dot, at most 3 characters).
struct AliasParts {
  std::string base;
  std::string ext;
};
AliasParts AliasPartsOf(std::string_view cp437_name);

// The DOS names of host_names, index for index. "." and ".." keep their
// names; a name that cannot be given one (more than a million aliases of
// one prefix) gets an empty text. Where the file system keeps a short name
// for an entry whose own name is none (short_names, index for index, empty
// where it keeps none), the entry is known by that one, as every older
// program on the machine knows it; the aliases are numbered past it.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names, bool utf8);
std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& host_names, bool utf8,
                                        const std::vector<std::string_view>* short_names = nullptr);

}  // namespace lapscope
