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

#include "host/fd_sink.h"
#include "host/posix_clock.h"
#include "host/stream_keys.h"
#include "host/terminal.h"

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

HostConsole::HostConsole() = default;

std::unique_ptr<HostConsole> HostConsole::Start(std::unique_ptr<HostClock> clock) {
  OpenClosedStandardStreams();
  std::unique_ptr<HostConsole> host(new HostConsole());
  HostStart& start = host->start_;
  start.stdout_is_console = isatty(STDOUT_FILENO) == 1;
  start.stdin_is_console = isatty(STDIN_FILENO) == 1;
  start.utf8 = LocaleIsUtf8();

  host->signals_ = std::make_unique<Signals>();
  host->signals_->Install(start.stdout_is_console || start.stdin_is_console);
  host->clock_ = clock ? std::move(clock) : std::make_unique<PosixClock>(host->signals_.get());
  host->out_ = std::make_unique<FdSink>(STDOUT_FILENO, host->signals_.get());

  TerminalSetup setup;
  setup.screen = start.stdout_is_console;
  setup.keyboard = start.stdin_is_console;
  setup.utf8 = start.utf8;
  setup.linux_console = TermIsLinuxConsole();
  setup.ask_cursor_style = !setup.linux_console && !UnderGnuScreen();
  host->terminal_ = std::make_unique<Terminal>(setup, *host->signals_, *host->out_, *host->clock_);
  host->terminal_->Start();
  if (!start.stdin_is_console) {
    host->stream_keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, *host->clock_, host->out_.get());
  }
  start.width = host->terminal_->width();
  start.start_row = host->terminal_->start_row();
  start.start_col = host->terminal_->start_col();
  return host;
}

Display& HostConsole::display() { return *terminal_; }
ByteSink& HostConsole::out() { return *out_; }

KeySource& HostConsole::keys() {
  if (stream_keys_) return *stream_keys_;
  return *terminal_;
}

SignalFlags& HostConsole::signals() { return *signals_; }
TerminalControl& HostConsole::control() { return *terminal_; }
HostClock& HostConsole::clock() { return *clock_; }

HostConsole::~HostConsole() {
  if (out_) out_->Flush();
  if (terminal_) terminal_->Restore();
  terminal_.reset();
  if (signals_) signals_->Uninstall();
}

}  // namespace lapscope
