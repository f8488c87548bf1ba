/*
 * Supplies the POSIX files, printer, arguments and shell loop to main().
 */
#include <algorithm>

#include "app/command_tail.h"
#include "app/host_wiring.h"
#include "host/posix/lp_printer.h"
#include "host/posix/posix_files.h"

namespace lapscope {

HostWiring WireHost(HostClock& clock, const SignalFlags& signals) {
  return {std::make_unique<PosixFiles>(), std::make_unique<LpPrinter>(clock, &signals)};
}

std::vector<std::string> EachArgument(int argc, const char* const* argv) {
  // With argc 0 both ends of the range are argv itself, which gives an empty list; otherwise the
  // program's name at index 0 is left out.
  return {argv + std::min(argc, 1), argv + argc};
}

std::string CommandArguments(int argc, const char* const* argv) {
  return JoinArguments(EachArgument(argc, argv));
}

std::string_view OneTrackLoop() { return "for f in *.TRK; do lapscope \"$f\"; done"; }

}  // namespace lapscope
