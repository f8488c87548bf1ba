#pragma once
// A terminal for end-to-end tests: a detached tmux server on a socket of its
// own, one window of one pane, running a plain POSIX shell in a fixed
// environment. Tests type into the pane as a user would and read back what
// the pane shows.
//
// The pane's shell starts from an empty environment: TERM as tmux sets it,
// HOME = the working directory, PATH = options.path_dir (if any) before
// /usr/local/bin:/usr/bin:/bin, LANG=C.UTF-8, PS1="$ " (kPrompt), plus
// options.env. The status line is off, so the pane is the whole window.
//
// Nothing here sleeps for a fixed time: every wait polls the pane (about
// every 20 ms, through PollUntil) until a condition holds or a timeout
// passes, and reports which. A timeout is a failure of the condition, never
// a measurement.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/testing/poll_until.h"

namespace lapscope_e2e {

// The shell's prompt; capture trims trailing blanks, so a prompt row with
// nothing typed reads "$".
inline constexpr std::string_view kPrompt = "$ ";

// The cursor as tmux reports it, in 1-based screen coordinates.
struct PaneCursor {
  int column = 0;
  int row = 0;
  bool visible = false;
};

// One consistent look at the pane: its rows and its cursor, taken by a
// single tmux command so that they belong together.
struct PaneSnapshot {
  std::vector<std::string> rows;  // rows[0] is row 1; trailing blanks trimmed
  PaneCursor cursor;

  // Row n (1-based); "" outside the pane.
  std::string Row(int n) const;
  // True when some row holds the text.
  bool Contains(std::string_view text) const;
  // 1-based number of the first row equal to the text, or 0.
  int FindRow(std::string_view text) const;
  // The rows with their numbers and the cursor, for failure messages.
  std::string Dump() const;
};

struct SessionOptions {
  int columns = 80;
  int rows = 25;
  // The shell's working directory (and HOME); empty: the caller's.
  std::filesystem::path working_dir;
  // Put first in PATH, so that a test types `lapscope` as a user would.
  std::filesystem::path path_dir;
  // Added to the shell's environment.
  std::vector<std::pair<std::string, std::string>> env;
};

class TmuxSession {
 public:
  using Predicate = std::function<bool(const PaneSnapshot&)>;

  // Starts the server and the shell, and waits for the first prompt.
  // started() tells whether that worked; the waits fail when it did not.
  explicit TmuxSession(const SessionOptions& options = {});
  // Kills the server (and with it everything running in the pane) and
  // removes its socket.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  const std::string& socket_name() const { return socket_name_; }

  // Types a command line into the shell and presses Enter.
  void Run(std::string_view command_line);
  // Types the bytes as they are (send-keys -l): no key names.
  void SendLiteral(std::string_view text);
  // Presses keys by tmux name, one after another: "Enter", "Escape",
  // "Space", "BSpace", "Tab", "F1".."F12", "Up", "Home", "IC", "DC",
  // "PPage", "C-c", "M-x", "S-F1", ...
  void SendKeys(std::initializer_list<std::string_view> key_names);

  // The pane now.
  PaneSnapshot Snapshot();
  // The pane's rows with their SGR sequences (capture-pane -e), for tests
  // of colour; rows joined by '\n'.
  std::string CaptureWithEscapes();
  // The same with the blanks at the ends of rows kept (capture-pane -e -N):
  // a cell that no one ever wrote is not there at all.
  std::string CaptureCellsWithEscapes();
  PaneCursor Cursor();
  // Resizes the window (and so the pane); the program in it gets SIGWINCH.
  void Resize(int columns, int rows);

  // Polls the pane until the predicate holds; false after the timeout.
  // The last snapshot taken is kept in last_snapshot() either way.
  bool WaitFor(const Predicate& holds, std::chrono::milliseconds timeout = kDefaultWait);
  // Until some row holds the text.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Until row n (1-based) is exactly the text.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  // Until the shell is idle at its prompt: the cursor's row is the bare
  // prompt and the cursor stands right after it.
  bool WaitForPrompt(std::chrono::milliseconds timeout = kDefaultWait);

  const PaneSnapshot& last_snapshot() const { return last_; }

  // Any tmux command on this server, e.g. {"set", "-g", "escape-time", "0"};
  // the target pane is not added. Returns tmux's standard output.
  std::string Tmux(const std::vector<std::string>& args);

 private:
  std::string socket_name_;
  std::string socket_path_;
  bool started_ = false;
  PaneSnapshot last_;
};

// Quotes a word for the pane's shell: 'it'\''s'.
std::string ShellQuote(std::string_view word);

}  // namespace lapscope_e2e
