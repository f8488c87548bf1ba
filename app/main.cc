// lapscope: tells which release of the Sprintava racing game a track file
// was made for.

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/command_tail.h"
#include "app/console_listing.h"
#include "app/host_wiring.h"
#include "app/main_flow.h"
#include "app/print_jobs_lost.h"
#include "app/shell_hint.h"
#include "app/version_request.h"
#include "errors/check_break.h"
#include "host/host_console.h"

namespace {

void WriteToStandardError(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

int Run(int argc, char** argv) {
  using namespace lapscope;
  // Before the terminal is touched: no screen, no log, only the line.
  if (IsVersionRequest(argc, argv)) {
    const std::string line = VersionLine();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  std::unique_ptr<HostConsole> host = HostConsole::Start();
  const HostStart& start = host->start();

  ConsoleSetup setup;
  setup.output_route = start.stdout_is_console ? OutputRoute::Screen : OutputRoute::Stream;
  setup.input_route = start.stdin_is_console ? InputRoute::Keyboard : InputRoute::Stream;
  setup.width = start.width;
  setup.start = {start.start_row, start.start_col};
  HostWiring wiring = WireHost(host->clock(), host->signals());
  setup.printer = wiring.printer.get();
  Console console(setup, host->display(), host->out(), host->keys());

  ConsoleListing listing(console);
  FileLayer files(*wiring.files, host->clock(), listing, start.utf8);
  // While another program's lock holds a check or the end back, the screen
  // shows what came before the wait (the farewell lines at the end).
  files.SetBeforeLockWait([&console] { console.Flush(); });
  ErrorState errors;
  CheckBreak check_break(host->signals(), console, host->control());
  files.SetInLockWait([&check_break] { check_break.InWait(); });

  const std::string arguments = CommandArguments(argc, argv);
  const std::string command_tail = NormaliseCommandTail(CommandTailText(arguments, start.utf8));
  MainFlow flow(
      {console, files, errors, std::ref(check_break), host->control(), host->signals(), host->clock()},
      command_tail);
  flow.Run();
  // The terminal is the shell's again: the lines go below what it shows.
  // The file the user meant: the arguments as the shell handed them over,
  // which on Windows are not the raw command tail.
  const std::vector<std::string> each_argument = EachArgument(argc, argv);
  for (const std::optional<std::string>& line :
       {LogHint(files, command_tail, start.utf8),
        ShellHint(files, JoinArguments(each_argument), command_tail, start.utf8),
        SeveralFilesHint(files, each_argument, command_tail, OneTrackLoop()),
        PrintJobsLostNotice(wiring.printer->lost_jobs())}) {
    if (line) WriteToStandardError(*line);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Where the main flow cannot take it as a run-time error: before the
    // console is up, most likely. What was built is taken down on the way
    // here, the terminal given back with it; a line needs no memory.
    static constexpr char kLine[] = "lapscope: out of memory\n";
    std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
    return 0;
  }
}
