#pragma once
// A typed file name made into the full name the file layer works with:
// "mytrack.trk" in C:\GAMES becomes C:\GAMES\MYTRACK.TRK. Raises BadFileName
// for a bad name and DeviceUnavailable when a drive's current directory is
// needed and there is none.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lapscope {

inline constexpr std::size_t kMaxResolvedPath = 129;

struct ResolvedPath {
  std::string text;       // "C:\GAMES\MYTRACK.TRK"; separators as typed
  bool wildcard = false;  // the last component holds "*" or "?"
};

// The current directory of a drive letter (A to Z) as its path from the
// root: "\" at the root, "\GAMES\TRACKS" below it; nothing when the drive
// does not exist. The text must stay as it is while the name is resolved.
using CurrentDirectoryOf = std::function<std::optional<std::string_view>(char drive)>;

// The current drive of a host without drives.
inline constexpr char kCurrentDrive = 'C';

// current_drive: the drive used when the name has none.
ResolvedPath ResolvePath(std::string_view name, const CurrentDirectoryOf& current_directory,
                         char current_drive = kCurrentDrive);

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The letter in upper case, as DOS takes the letters of its names: a to z
// alone, every other byte as it is.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name within the current directory of the current drive: no drive, no
// separator, and not "." or ".." (which name that directory or its parent).
inline bool IsPlainName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return false;
  if (std::any_of(name.begin(), name.end(), IsSeparator)) return false;
  return name.find_first_not_of('.') != std::string_view::npos;
}

}  // namespace lapscope
