// HostConsole on Windows: the routes by GetConsoleMode, the console control
// handler, the console in single-key mode with its window placed.

#include <windows.h>

#include <utility>

#include "host/host_console.h"
#include "host/win/handle_keys.h"
#include "host/win/handle_sink.h"
#include "host/win/win_clock.h"
#include "host/win/win_console.h"
#include "host/win/win_signals.h"

namespace lapscope {
namespace {

// A standard handle, or null where the program was started without one.
HANDLE StandardHandle(DWORD which) {
  // GetStdHandle gives null for a handle that is not there and INVALID_HANDLE_VALUE on failure;
  // both become null, so callers test for one value.
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// GetConsoleMode succeeds for console handles alone, so a file, a pipe or NUL counts as
// redirected.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Members are destroyed in reverse order. The console and stream_keys are given signals, own_clock
// and out to work with, so those stand before them and outlive them.
struct HostConsole::Parts {
  std::unique_ptr<WinSignals> signals;
  std::unique_ptr<HostClock> clock;
  std::unique_ptr<WinClock> own_clock;
  std::unique_ptr<HandleSink> out;
  std::unique_ptr<WinConsole> console;
  std::unique_ptr<HandleKeys> stream_keys;
};

HostConsole::HostConsole() : parts_(std::make_unique<Parts>()) {}

std::unique_ptr<HostConsole> HostConsole::Start(std::unique_ptr<HostClock> clock) {
  std::unique_ptr<HostConsole> host(new HostConsole());
  HostStart& start = host->start_;
  Parts& parts = *host->parts_;
  const HANDLE output = StandardHandle(STD_OUTPUT_HANDLE);
  const HANDLE input = StandardHandle(STD_INPUT_HANDLE);
  start.stdout_is_console = IsConsole(output);
  start.stdin_is_console = IsConsole(input);
  // Host names and the command line reach the program as UTF-8, made from
  // the UTF-16 of the system's calls.
  start.utf8 = true;

  parts.signals = std::make_unique<WinSignals>();
  parts.signals->Install();
  // Made even when the caller passes a clock: the console and the stream keys work with this one,
  // while clock() hands out the caller's.
  parts.own_clock = std::make_unique<WinClock>(parts.signals->wake());
  parts.clock = std::move(clock);
  // The output handle goes to exactly one of the sink and the console; the other gets null.
  parts.out = std::make_unique<HandleSink>(start.stdout_is_console ? nullptr : output);
  parts.console = std::make_unique<WinConsole>(start.stdout_is_console ? output : nullptr,
                                               start.stdin_is_console ? input : nullptr, *parts.signals,
                                               *parts.own_clock);
  parts.console->Start();
  if (!start.stdin_is_console)
    parts.stream_keys = std::make_unique<HandleKeys>(input, *parts.own_clock, parts.out.get());
  start.width = parts.console->width();
  start.start_row = parts.console->start_row();
  start.start_col = parts.console->start_col();
  return host;
}

Display& HostConsole::display() { return *parts_->console; }
ByteSink& HostConsole::out() { return *parts_->out; }

KeySource& HostConsole::keys() {
  if (parts_->stream_keys) return *parts_->stream_keys;
  return *parts_->console;
}

SignalFlags& HostConsole::signals() { return *parts_->signals; }
TerminalControl& HostConsole::control() { return *parts_->console; }
HostClock& HostConsole::clock() { return parts_->clock ? *parts_->clock : *parts_->own_clock; }

// A part is null if Start was left early by an exception, hence the checks. Pending output is
// flushed before the console is restored, and the signal handling goes last, so that it still
// covers the steps before it.
HostConsole::~HostConsole() {
  if (parts_->out) parts_->out->Flush();
  if (parts_->stream_keys) parts_->stream_keys->GiveBack();
  if (parts_->console) parts_->console->Restore();
  if (parts_->signals) parts_->signals->Uninstall();
}

}  // namespace lapscope
