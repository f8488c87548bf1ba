#pragma once
// The parts of the host that main() builds beside HostConsole, for the host
// the program is built for: app/host_wiring_posix.cc or
// app/host_wiring_windows.cc, one of which app/CMakeLists.txt compiles.

#include <memory>
#include <string>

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

}  // namespace lapscope
