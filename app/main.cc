// lapscope: tells which release of the Sprintava racing game a track file
// was made for.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_tail.h"
#include "app/console_listing.h"
#include "app/host_wiring.h"
#include "app/main_flow.h"
#include "app/shell_hint.h"
#include "app/version_request.h"
#include "errors/check_break.h"
#include "host/host_console.h"

int main(int argc, char** argv) {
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
  HostWiring wiring = WireHost(host->clock());
  setup.printer = wiring.printer.get();
  Console console(setup, host->display(), host->out(), host->keys());

  ConsoleListing listing(console);
  FileLayer files(*wiring.files, host->clock(), listing, start.utf8);
  // While another program's lock holds a check or the end back, the screen
  // shows what came before the wait (the farewell lines at the end).
  files.SetBeforeLockWait([&console] { console.Flush(); });
  ErrorState errors;
  CheckBreak check_break(host->signals(), console, host->control());
  files.SetInLockWait([&check_break] { check_break.SuspendIfAsked(); });

  const std::string arguments = CommandArguments(argc, argv);
  const std::string command_tail = NormaliseCommandTail(CommandTailText(arguments, start.utf8));
  MainFlow flow(
      {console, files, errors, std::ref(check_break), host->control(), host->signals(), host->clock()},
      command_tail);
  flow.Run();
  // The terminal is the shell's again: the line goes below what it shows.
  if (const std::optional<std::string> hint = ShellHint(files, arguments, command_tail, start.utf8)) {
    std::fwrite(hint->data(), 1, hint->size(), stderr);
  }
  return 0;
}
