#include "app/host_wiring.h"
#include "host/win/command_line.h"
#include "host/win/win_files.h"
#include "host/win/win_printer.h"

namespace lapscope {

HostWiring WireHost(HostClock&, const SignalFlags&) {
  return {std::make_unique<WinFiles>(), std::make_unique<WinPrinter>()};
}

std::string CommandArguments(int, const char* const*) { return CommandLineTail(); }

std::vector<std::string> EachArgument(int, const char* const*) {
  return CommandLineArguments(CommandLineTail());
}

// cmd.exe's, typed at its prompt: the shell that a Windows console opens by
// default, and the one whose loop is one line without a script.
std::string_view OneTrackLoop() { return "for %f in (*.TRK) do lapscope %f"; }

}  // namespace lapscope
