#pragma once
// The command line as Windows keeps it: the raw text after the program's
// name, as typed (quotes and spaces too), as DOS handed its command tail on.

#include <string>
#include <string_view>
#include <vector>

namespace lapscope {

// The part of a raw command line after the program's name, by the rule
// cmd.exe uses (a quoted name ends at the next quote, else at the first
// space or tab), the blanks after it skipped: a suffix of line. Pure (in
// command_line_tail.cc, which needs no <windows.h>).
std::wstring_view TailOfCommandLine(std::wstring_view line);

// TailOfCommandLine of GetCommandLineW, as UTF-8.
std::string CommandLineTail();

// The arguments that a C program's main() gets from a command tail (such as
// CommandLineTail's), split by the rules of the C runtime: spaces and tabs
// part them outside quotes; a quote begins or ends a quoted stretch and is
// taken out; inside one, two quotes are one quote; backslashes are plain
// bytes but before a quote, where each two are one backslash and an odd
// one makes the quote a plain byte. "C:\Tracks\My track.trk" is one
// argument without its quotes, C:\Tracks\ keeps its backslashes.
// Pure, as TailOfCommandLine is.
std::vector<std::string> CommandLineArguments(std::string_view tail);

}  // namespace lapscope
