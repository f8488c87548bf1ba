#include "app/command_tail.h"
#include "app/host_wiring.h"
#include "host/posix/lp_printer.h"
#include "host/posix/posix_files.h"

namespace lapscope {

HostWiring WireHost(HostClock& clock, const SignalFlags& signals) {
  return {std::make_unique<PosixFiles>(), std::make_unique<LpPrinter>(clock, &signals)};
}

std::string CommandArguments(int argc, const char* const* argv) { return JoinArguments(argc, argv); }

}  // namespace lapscope
