#pragma once
// The host as main() takes it: the routes, the terminal in raw mode with the
// cursor found, the signals caught, and the interfaces the layers above use.
// The host's room (host/tty/ on POSIX) builds it.

#include <memory>

#include "host/byte_sink.h"
#include "host/display.h"
#include "host/host_clock.h"
#include "host/key_source.h"
#include "host/signal_flags.h"
#include "host/terminal_control.h"

namespace lapscope {

struct HostStart {
  bool stdout_is_console = false;  // the Screen output route
  bool stdin_is_console = false;   // the Keyboard input route
  int width = 80;                  // W: 80 or 40
  int start_row = 1;               // the cursor at start, screen coordinates:
  int start_col = 1;               // rows 1..25, columns 1..W
  bool utf8 = false;               // the locale's character set is UTF-8
};

class HostConsole {
 public:
  // Routes by isatty, the locale's character set, signals caught, raw mode,
  // the start sequences, the cursor query and the window placement. Once per
  // process. The console's time is the monotonic clock, its sleeps cut short
  // by the signals, unless a clock is handed in (a test's, whose time it
  // runs itself).
  static std::unique_ptr<HostConsole> Start(std::unique_ptr<HostClock> clock = nullptr);

  const HostStart& start() const { return start_; }
  // The terminal on the Screen route; on the Stream route a display that
  // shows nothing.
  Display& display();
  // Standard output, buffered.
  ByteSink& out();
  // The keyboard, or standard input as a stream of character keys.
  KeySource& keys();
  SignalFlags& signals();
  TerminalControl& control();
  // The console's clock: the monotonic one, its sleeps cut short by the
  // signals, unless Start was handed another. Its sleeps read the keyboard
  // meanwhile: a request that the terminal reports as a key (Ctrl+Break) is
  // raised within a wait that takes no keys, whose keys are held in order.
  HostClock& clock();

  // Restores the terminal if control().Restore() was not called.
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

 private:
  HostConsole();

  // The parts of the host's room that serve the interfaces.
  struct Parts;

  HostStart start_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace lapscope
