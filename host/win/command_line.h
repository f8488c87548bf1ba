#pragma once
// The command line as Windows keeps it: the raw text after the program's
// name, as typed (quotes and spaces too), as DOS handed its command tail on.

#include <string>

namespace lapscope {

// GetCommandLineW with the program's name taken out by the rule cmd.exe
// uses (a quoted name ends at the next quote, else at the first space or
// tab), the blanks after it skipped; as UTF-8.
std::string CommandLineTail();

}  // namespace lapscope
