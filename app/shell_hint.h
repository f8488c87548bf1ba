#pragma once
// A hint for the shell's user after a one-shot check: the shell hands over
// host paths ("my track.trk", "/home/me/Downloads/V105.TRK"), the check
// looks the command tail up by DOS names, and the two can part: a long name
// or a folder with one on the way is not found, and a name that differs
// from another only in case finds the one that owns its DOS name. The hint
// names the DOS path that reaches the file the shell named.

#include <optional>
#include <string>
#include <string_view>

#include "files/file_layer.h"

namespace lapscope {

// "lapscope: my track.trk is C:\TRACKS\MYTRAC~1.TRK" and a line feed, for
// standard error, where the command tail is a track name (not the
// interactive mode, not a help keyword), the joined arguments name a host
// file that the tail does not reach, and a DOS path reaches it; nothing
// otherwise. Both paths are shown as the terminal can show them: under
// UTF-8 the code page 437 glyphs of the DOS path, and no byte of either
// ever a control byte. Raises nothing.
std::optional<std::string> ShellHint(FileLayer& files, std::string_view joined_arguments,
                                     std::string_view command_tail, bool utf8);

}  // namespace lapscope
