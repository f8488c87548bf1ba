#include "host/host_console.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <langinfo.h>
#include <unistd.h>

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

}  // namespace

HostConsole::HostConsole() = default;

std::unique_ptr<HostConsole> HostConsole::Start() {
  std::unique_ptr<HostConsole> host(new HostConsole());
  HostStart& start = host->start_;
  start.stdout_is_console = isatty(STDOUT_FILENO) == 1;
  start.stdin_is_console = isatty(STDIN_FILENO) == 1;
  start.utf8 = LocaleIsUtf8();

  host->signals_ = std::make_unique<Signals>();
  host->signals_->Install(start.stdout_is_console || start.stdin_is_console);
  host->out_ = std::make_unique<FdSink>(STDOUT_FILENO);

  TerminalSetup setup;
  setup.screen = start.stdout_is_console;
  setup.keyboard = start.stdin_is_console;
  setup.utf8 = start.utf8;
  setup.linux_console = TermIsLinuxConsole();
  host->terminal_ = std::make_unique<Terminal>(setup, *host->signals_, *host->out_);
  host->terminal_->Start();
  if (!start.stdin_is_console) {
    host->stream_keys_ = std::make_unique<StreamKeys>(STDIN_FILENO, *host->signals_, host->out_.get());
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

HostConsole::~HostConsole() {
  if (out_) out_->Flush();
  if (terminal_) terminal_->Restore();
  terminal_.reset();
  if (signals_) signals_->Uninstall();
}

}  // namespace lapscope
