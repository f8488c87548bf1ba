#include "host/host_console.h"

#include <strings.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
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

}  // namespace

struct HostConsole::Parts {
  std::unique_ptr<Signals> signals;
  std::unique_ptr<HostClock> clock;
  std::unique_ptr<FdSink> out;
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<StreamKeys> stream_keys;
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
  parts.terminal = std::make_unique<Terminal>(setup, *parts.signals, *parts.out, *parts.clock);
  parts.terminal->Start();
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
HostClock& HostConsole::clock() { return *parts_->clock; }

HostConsole::~HostConsole() {
  if (parts_->out) parts_->out->Flush();
  if (parts_->terminal) parts_->terminal->Restore();
  parts_->terminal.reset();
  if (parts_->signals) parts_->signals->Uninstall();
}

}  // namespace lapscope
