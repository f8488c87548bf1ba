#pragma once
// Hints for the shell's user after a one-shot check, on standard error once
// the screen is done: what the screen cannot say.
//
// The name: the shell hands over host paths ("my track.trk",
// "/home/me/Downloads/V105.TRK"), the check looks the command tail up by
// DOS names, and the two can part: a long name or a folder with one on the
// way is not found, and a name that differs from another only in case finds
// the one that owns its DOS name. The hint names the DOS path that reaches
// the file the shell named.
//
// The log: a check whose results log could not be written shows the
// not-found screen (or a failure report at the end); the hint names the log
// and the host's reason.
//
// Several files: the arguments are joined into one name, so several files
// named at once (`lapscope *.TRK`) are one name that is not found; the hint
// says that lapscope checks one track at a time, and gives the loop.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_layer.h"

namespace lapscope {

// "lapscope: my track.trk is C:\TRACKS\MYTRAC~1.TRK" and a line feed, for
// standard error, where the command tail is a track name (not the
// interactive mode, not a help keyword), the joined arguments name a host
// file that the tail does not reach, and a DOS path reaches it that the
// line shows faithfully: typed back as the argument, it is that path. A
// hidden file, which no DOS path reaches, gets a line that says why: its
// hidden or system attribute where the file system keeps those (Windows),
// else a name that begins with a dot. Nothing otherwise. Both paths are shown as the
// terminal can show them: under UTF-8 the code page 437 glyphs of the DOS
// path, and no byte of either ever a control byte. Raises nothing.
std::optional<std::string> ShellHint(FileLayer& files, std::string_view joined_arguments,
                                     std::string_view command_tail, bool utf8);

// "lapscope: the results log /home/me/RESULTS.TXT could not be written: Is
// a directory" and a line feed, where a one-shot check's open or write-out
// of the log failed; nothing otherwise. Raises nothing.
std::optional<std::string> LogHint(FileLayer& files, std::string_view command_tail, bool utf8);

// The line on checking one track at a time, with loop (the host shell's
// loop over the folder's tracks), where a one-shot run was given two
// arguments or more and each names an existing file (no directory); nothing
// otherwise. Raises nothing.
std::optional<std::string> SeveralFilesHint(FileLayer& files, const std::vector<std::string>& arguments,
                                            std::string_view command_tail, std::string_view loop);

}  // namespace lapscope
