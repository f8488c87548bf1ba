#pragma once
// Short-name patterns as the PC file system matches them: the name and the
// extension are fields of 8 and 3 characters; "*" fills the rest of its
// field with "?", and "?" matches any character or the end of the field.

#include <string_view>

namespace lapscope {

// pattern: the last component of a resolved path, such as "*.TRK";
// dos_name: a DOS name, or "." or "..".
bool MatchesPattern(std::string_view pattern, std::string_view dos_name);

}  // namespace lapscope
