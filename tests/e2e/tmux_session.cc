/*
 * Drives a private tmux server by running the tmux program once for each operation. Requests pass
 * through Tmux(), which adds the server's socket name and hands back standard output; Snapshot()
 * parses that output into rows and a cursor. The waits are all WaitFor() with different
 * predicates, polling Snapshot() and leaving the latest look in last_. The constructor must start
 * the server before it can ask for the socket path, and it needs that path before it waits for the
 * prompt.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "host/testing/poll_until.h"
#include "redirected_run.h"

namespace lapscope_e2e {
namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
constexpr const char* kSessionName = "e2e";

// Takes the first executable tmux in PATH order. The fallback is not checked, so a missing tmux
// shows only when a command is run.
std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::stringstream stream(dirs);
  std::string dir;
  while (std::getline(stream, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/tmux";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/tmux";
}

// Unique among the tests that ctest runs side by side: the process id, a
// counter for several sessions in one process, and the clock against a pid
// reused from an earlier run whose socket was left behind.
std::string UniqueSocketName() {
  static std::atomic<int> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "lapscope-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(ticks % 1000000007);
}

// Strips spaces and carriage returns only; a line feed stops it, which is why the constructor
// removes those itself.
std::string RightTrimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

// A final line end adds no extra line: "a\n\nb\n" gives "a", "", "b". Empty text gives no lines,
// which Snapshot() takes as a failed command.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// The outer shell expands "$TERM" before env -i empties the environment, and exec leaves no extra
// shell in the pane. Values are quoted because that outer shell parses the whole string.
std::string ShellCommand(const SessionOptions& options) {
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  if (!options.path_dir.empty()) path = options.path_dir.string() + ":" + path;
  std::string home =
      options.working_dir.empty() ? std::filesystem::current_path().string() : options.working_dir.string();
  // tmux runs this through sh -c with TERM already set for the pane.
  std::string command = "exec env -i TERM=\"$TERM\"";
  command += " HOME=" + ShellQuote(home);
  command += " PATH=" + ShellQuote(path);
  command += " LANG=C.UTF-8";
  command += " PS1=" + ShellQuote(kPrompt);
  // These come after the fixed variables, so a LANG given here replaces C.UTF-8. Names go in
  // unquoted and must be plain variable names.
  for (const auto& [name, value] : options.env) command += " " + name + "=" + ShellQuote(value);
  command += " /bin/sh";
  return command;
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so this closes the quotes, adds an escaped
      // quote and opens them again.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

std::string PaneSnapshot::Row(int n) const {
  // Row 0 is what the cursor of a failed snapshot holds, so it must be accepted here.
  if (n < 1 || static_cast<size_t>(n) > rows.size()) return "";
  return rows[static_cast<size_t>(n - 1)];
}

// Looks at one row at a time: text that wraps onto the next row is not found.
bool PaneSnapshot::Contains(std::string_view text) const {
  for (const auto& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

int PaneSnapshot::FindRow(std::string_view text) const {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == text) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string PaneSnapshot::Dump() const {
  std::string text = "pane (" + std::to_string(rows.size()) + " rows), cursor at row " +
                     std::to_string(cursor.row) + " column " + std::to_string(cursor.column) +
                     (cursor.visible ? ", visible" : ", hidden") + ":\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string number = std::to_string(i + 1);
    // Pads numbers to three places, as in "  7|". The min keeps the unsigned subtraction from
    // wrapping when a number has four digits.
    text += std::string(3 - std::min<size_t>(3, number.size()), ' ') + number + "|" + rows[i] + "\n";
  }
  return text;
}

TmuxSession::TmuxSession(const SessionOptions& options) : socket_name_(UniqueSocketName()) {
  // The lone ";" puts two commands in one tmux run: the status line is off before the session
  // exists, so the pane gets all the rows. /dev/null keeps the user's own tmux configuration out.
  std::vector<std::string> start = {"-f",
                                    "/dev/null",
                                    "set",
                                    "-g",
                                    "status",
                                    "off",
                                    ";",
                                    "new-session",
                                    "-d",
                                    "-s",
                                    kSessionName,
                                    "-x",
                                    std::to_string(options.columns),
                                    "-y",
                                    std::to_string(options.rows)};
  if (!options.working_dir.empty()) {
    start.push_back("-c");
    start.push_back(options.working_dir.string());
  }
  start.push_back(ShellCommand(options));
  Tmux(start);
  socket_path_ = RightTrimmed(Tmux({"display-message", "-p", "-t", kSessionName, "#{socket_path}"}));
  while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  // An empty path means that no server answered, so the wait for a prompt is skipped.
  started_ = !socket_path_.empty() && WaitForPrompt();
}

TmuxSession::~TmuxSession() {
  // Runs even if started_ is false, since the server may be up without its prompt ever having
  // shown.
  Tmux({"kill-server"});
  // kill-server leaves the socket file behind; every test would add one.
  if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) {
  // Looked up once per process; later changes to PATH have no effect.
  static const std::string tmux = FindTmux();
  std::vector<std::string> argv = {tmux, "-L", socket_name_};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  // Keeps a test run from inside a tmux pane from being tied to that outer server.
  options.unset_env = {"TMUX", "TMUX_PANE"};
  // tmux takes its default shell from SHELL and runs the pane's command with it; ShellCommand()
  // relies on POSIX quoting.
  options.set_env = {{"SHELL", "/bin/sh"}};
  // Exit status and standard error are dropped, so a failed command usually looks like empty
  // output.
  return RunRedirected(argv, options).stdout_bytes;
}

// Returns without waiting for the command to finish or print; follow it with one of the waits.
void TmuxSession::Run(std::string_view command_line) {
  SendLiteral(command_line);
  SendKeys({"Enter"});
}

void TmuxSession::SendLiteral(std::string_view text) {
  if (text.empty()) return;
  // The "--" lets text that begins with a dash be typed instead of read as an option.
  Tmux({"send-keys", "-t", kSessionName, "-l", "--", std::string(text)});
}

void TmuxSession::SendKeys(std::initializer_list<std::string_view> key_names) {
  std::vector<std::string> args = {"send-keys", "-t", kSessionName};
  for (auto name : key_names) args.emplace_back(name);
  Tmux(args);
}

PaneSnapshot TmuxSession::Snapshot() {
  std::string output = Tmux({"display-message", "-p", "-t", kSessionName,
                             "#{cursor_x},#{cursor_y},#{cursor_flag},#{pane_height}", ";", "capture-pane",
                             "-p", "-t", kSessionName});
  std::vector<std::string> lines = Lines(output);
  PaneSnapshot snapshot;
  if (lines.empty()) return snapshot;
  int x = -1, y = -1, flag = 0, height = 0;
  if (std::sscanf(lines[0].c_str(), "%d,%d,%d,%d", &x, &y, &flag, &height) != 4) return snapshot;
  // tmux counts from 0: a first line of "2,0,1,25" becomes column 3, row 1, visible, in a pane of
  // 25 rows.
  snapshot.cursor = PaneCursor{x + 1, y + 1, flag != 0};
  // Together with the padding below, this makes rows exactly as long as the pane is high.
  for (size_t i = 1; i < lines.size() && snapshot.rows.size() < static_cast<size_t>(height); ++i) {
    snapshot.rows.push_back(RightTrimmed(lines[i]));
  }
  while (snapshot.rows.size() < static_cast<size_t>(height)) snapshot.rows.emplace_back();
  return snapshot;
}

std::string TmuxSession::CaptureWithEscapes() {
  return Tmux({"capture-pane", "-p", "-e", "-t", kSessionName});
}

std::string TmuxSession::CaptureCellsWithEscapes() {
  return Tmux({"capture-pane", "-p", "-e", "-N", "-t", kSessionName});
}

// Takes a fresh snapshot and leaves last_ alone; the coordinates are 0 if it fails.
PaneCursor TmuxSession::Cursor() { return Snapshot().cursor; }

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::WaitFor(const Predicate& holds, std::chrono::milliseconds timeout) {
  return PollUntil(
      [&] {
        last_ = Snapshot();
        // A failed snapshot has no rows and must not reach the predicate: Row(1) would read "" and
        // satisfy a wait for an empty row.
        return !last_.rows.empty() && holds(last_);
      },
      timeout, kPollInterval);
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([text](const PaneSnapshot& s) { return s.Contains(text); }, timeout);
}

// Rows are trimmed, so a text ending in a space never matches.
bool TmuxSession::WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([row, text](const PaneSnapshot& s) { return s.Row(row) == text; }, timeout);
}

bool TmuxSession::WaitForPrompt(std::chrono::milliseconds timeout) {
  std::string bare_prompt = RightTrimmed(std::string(kPrompt));
  return WaitFor(
      [&bare_prompt](const PaneSnapshot& s) {
        // The column tells a waiting prompt from a bare "$" in output: after "$ " the cursor
        // stands at 2 + 1 = 3.
        return s.Row(s.cursor.row) == bare_prompt && s.cursor.column == static_cast<int>(kPrompt.size()) + 1;
      },
      timeout);
}

}  // namespace lapscope_e2e
