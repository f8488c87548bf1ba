/*
 * Copies the tail of this process's command line into a string the caller owns.
 */
#include "host/win/command_line.h"

#include <windows.h>

#include "host/win/wide.h"

namespace lapscope {

std::string CommandLineTail() { return Narrow(TailOfCommandLine(GetCommandLineW())); }

}  // namespace lapscope
