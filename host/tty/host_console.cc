#include "host/host_console.h"

#include <strings.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include "host/posix/posix_clock.h"
#include "host/tty/fd_sink.h"
#include "host/tty/stream_keys.h"
#include "host/tty/terminal.h"

namespace lapscope {
namespace {

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

bool TermIsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

// GNU screen hands the text of a device control string on to the terminal
// it runs in, which shows it: a DECRQSS would print "$q q". Its windows have
// STY set, and a TERM of screen or screen.* by default. tmux, whose TERM may
// be screen too, loses nothing: it does not answer DECRQSS.
bool UnderGnuScreen() {
  const char* sty = std::getenv("STY");
  const char* term = std::getenv("TERM");
  return (sty != nullptr && *sty != '\0') || (term != nullptr && std::strncmp(term, "screen", 6) == 0);
}

// mlterm draws its underline cursor in the default foreground colour and
// ignores the cursor colour's OSC 12. Its windows have MLTERM set (whatever
// TERM is) and, as Debian configures it, a TERM of mlterm; a multiplexer
// in one (tmux, GNU screen) inherits MLTERM but is another terminal.
bool InMlterm() {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strncmp(term, "mlterm", 6) == 0) return true;
  const char* mlterm = std::getenv("MLTERM");
  const char* tmux = std::getenv("TMUX");
  const bool under_tmux =
      (tmux != nullptr && *tmux != '\0') || (term != nullptr && std::strncmp(term, "tmux", 4) == 0);
  return mlterm != nullptr && *mlterm != '\0' && !under_tmux && !UnderGnuScreen();
}

// A standard stream closed by whoever started the program is opened on
// /dev/null, before anything else takes a descriptor: else the first
// descriptor the program opens of its own (the wake-up pipe, a folder, a
// channel) would become standard input or output. One poll tells which are
// closed.
void OpenClosedStandardStreams() {
  pollfd streams[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(streams, 3, 0) <= 0) return;
  for (const pollfd& stream : streams) {
    if ((stream.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor: the closed one, as those below it are open
    // by now.
    const int fd = open("/dev/null", stream.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (fd >= 0 && fd != stream.fd) {
      dup2(fd, stream.fd);
      close(fd);
    }
  }
}

// The clock that the layers above wait with: a sleep of theirs reads the
// keyboard meanwhile (Terminal::SleepReading), so that a Ctrl+Break that the
// terminal reports as a key ends a wait that takes no keys as a signal does.
// The host's own parts keep the plain clock.
class ReadingClock final : public HostClock {
 public:
  ReadingClock(HostClock& clock, Terminal& terminal) : clock_(clock), terminal_(terminal) {}

  Millis Now() override { return clock_.Now(); }
  void SleepUntil(Millis deadline) override { terminal_.SleepReading(deadline); }
  bool WaitForInput(int fd, std::optional<Millis> deadline) override {
    return clock_.WaitForInput(fd, deadline);
  }

 private:
  HostClock& clock_;
  Terminal& terminal_;
};

}  // namespace

struct HostConsole::Parts {
  std::unique_ptr<Signals> signals;
  std::unique_ptr<HostClock> clock;
  std::unique_ptr<FdSink> out;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<StreamKeys> stream_keys;
  std::unique_ptr<ReadingClock> waits;  // over clock and terminal
};

HostConsole::HostConsole() : parts_(std::make_unique<Parts>()) {}

std::unique_ptr<HostConsole> HostConsole::Start(std::unique_ptr<HostClock> clock) {
  OpenClosedStandardStreams();
  std::unique_ptr<HostConsole> host(new HostConsole());
  HostStart& start = host->start_;
  Parts& parts = *host->parts_;
  start.stdout_is_console = isatty(STDOUT_FILENO) == 1;
  start.stdin_is_console = isatty(STDIN_FILENO) == 1;
  start.utf8 = LocaleIsUtf8();

  parts.signals = std::make_unique<Signals>();
  parts.signals->Install(start.stdout_is_console || start.stdin_is_console);
  parts.clock = clock ? std::move(clock) : std::make_unique<PosixClock>(parts.signals.get());
  parts.out = std::make_unique<FdSink>(STDOUT_FILENO, parts.signals.get());

  TerminalSetup setup;
  setup.screen = start.stdout_is_console;
  setup.keyboard = start.stdin_is_console;
  setup.utf8 = start.utf8;
  setup.linux_console = TermIsLinuxConsole();
  setup.ask_cursor_style = !setup.linux_console && !UnderGnuScreen();
  setup.mlterm = InMlterm();
  parts.terminal = std::make_unique<Terminal>(setup, *parts.signals, *parts.out, *parts.clock);
  parts.terminal->Start();
  parts.waits = std::make_unique<ReadingClock>(*parts.clock, *parts.terminal);
  if (!start.stdin_is_console) {
    parts.stream_keys = std::make_unique<StreamKeys>(STDIN_FILENO, *parts.clock, parts.out.get());
  }
  start.width = parts.terminal->width();
  start.start_row = parts.terminal->start_row();
  start.start_col = parts.terminal->start_col();
  return host;
}

Display& HostConsole::display() { return *parts_->terminal; }
ByteSink& HostConsole::out() { return *parts_->out; }

KeySource& HostConsole::keys() {
  if (parts_->stream_keys) return *parts_->stream_keys;
  return *parts_->terminal;
}

SignalFlags& HostConsole::signals() { return *parts_->signals; }
TerminalControl& HostConsole::control() { return *parts_->terminal; }
HostClock& HostConsole::clock() { return *parts_->waits; }

HostConsole::~HostConsole() {
  if (parts_->out) parts_->out->Flush();
  parts_->waits.reset();
  if (parts_->terminal) parts_->terminal->Restore();
  parts_->terminal.reset();
  if (parts_->signals) parts_->signals->Uninstall();
}

}  // namespace lapscope
