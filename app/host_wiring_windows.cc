#include "app/host_wiring.h"
#include "host/win/command_line.h"
#include "host/win/win_files.h"
#include "host/win/win_printer.h"

namespace lapscope {

HostWiring WireHost(HostClock&, const SignalFlags&) {
  return {std::make_unique<WinFiles>(), std::make_unique<WinPrinter>()};
}

std::string CommandArguments(int, const char* const*) { return CommandLineTail(); }

}  // namespace lapscope
