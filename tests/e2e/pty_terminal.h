// A terminal of the test's own: lapscope on a pseudo-terminal whose other
// side is the test, which answers the start query as a terminal with the
// keyboard protocol (kitty, foot, WezTerm) or as one without, types bytes as
// such a terminal's keys would send them, and reads everything lapscope
// writes, byte for byte.
#ifndef LAPSCOPE_TESTS_E2E_PTY_TERMINAL_H_
#define LAPSCOPE_TESTS_E2E_PTY_TERMINAL_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/testing/poll_until.h"

namespace lapscope_e2e {

struct PtyOptions {
  std::filesystem::path binary;  // run as it is, with args
  std::vector<std::string> args;
  std::filesystem::path working_dir;
  // The environment: TERM=xterm, LC_ALL=C.UTF-8, PATH as given, and env.
  std::string path = "/usr/bin:/bin";
  std::vector<std::pair<std::string, std::string>> env;
  // The start query's answer tells the protocol's flags (CSI ? 0 u).
  bool keyboard_protocol = false;
  int rows = 25;
  int columns = 80;
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const PtyOptions& options);
  // Kills lapscope if it still runs.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The bytes as typed. Waits first until lapscope has read what was typed
  // before, so that each key arrives on its own as a person types.
  void Type(std::string_view bytes);
  // Until lapscope has read all that was typed.
  bool TypedAllRead(std::chrono::milliseconds timeout = kDefaultWait);

  // Reads (answering the start query once it is asked) until the output
  // holds text after position from; false after the timeout.
  bool WaitForOutput(std::string_view text, std::size_t from = 0,
                     std::chrono::milliseconds timeout = kDefaultWait);
  // Until lapscope ends; its wait status, nothing after the timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);

  const std::string& output() const { return output_; }
  std::size_t Count(std::string_view part) const;

 private:
  // Reads what is there; false once the terminal hung up.
  bool Read(int timeout_ms);

  bool keyboard_protocol_;
  int master_ = -1;
  int slave_ = -1;  // kept open, to see what lapscope has not read yet
  pid_t pid_ = -1;
  bool answered_ = false;
  std::optional<int> status_;
  std::string output_;
};

}  // namespace lapscope_e2e

#endif  // LAPSCOPE_TESTS_E2E_PTY_TERMINAL_H_
