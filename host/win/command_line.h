#pragma once
// The command line as Windows keeps it: the raw text after the program's
// name, as typed (quotes and spaces too), as DOS handed its command tail on.

#include <string>
#include <string_view>

namespace lapscope {

// The part of a raw command line after the program's name, by the rule
// cmd.exe uses (a quoted name ends at the next quote, else at the first
// space or tab), the blanks after it skipped: a suffix of line. Pure (in
// command_line_tail.cc, which needs no <windows.h>).
std::wstring_view TailOfCommandLine(std::wstring_view line);

// TailOfCommandLine of GetCommandLineW, as UTF-8.
std::string CommandLineTail();

}  // namespace lapscope
