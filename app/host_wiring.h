#pragma once
// The parts of the host that main() builds beside HostConsole, for the host
// the program is built for: app/host_wiring_posix.cc or
// app/host_wiring_windows.cc, one of which app/CMakeLists.txt compiles.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_clock.h"
#include "host/host_files.h"
#include "host/printer.h"
#include "host/signal_flags.h"

namespace lapscope {

struct HostWiring {
  std::unique_ptr<HostFiles> files;
  std::unique_ptr<Printer> printer;
};

// The printer's waits give way to a Break that signals asks for.
HostWiring WireHost(HostClock& clock, const SignalFlags& signals);

// The command line after the program's name, as the host hands it over:
// the arguments joined by single spaces on POSIX, the raw command line on
// Windows.
std::string CommandArguments(int argc, const char* const* argv);

// The arguments as the user meant them, each a host path to the shell's
// user: argv after the program's name on POSIX; on Windows the command line
// split as the C runtime splits it (quotes taken out), in UTF-8 where argv
// would be in the ANSI code page.
std::vector<std::string> EachArgument(int argc, const char* const* argv);

// The loop that checks every track of the folder, one run each, in the
// words of the host's shell.
std::string_view OneTrackLoop();

}  // namespace lapscope
