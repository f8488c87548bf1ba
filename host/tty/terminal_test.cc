#include "host/tty/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/extended_codes.h"
#include "host/host_console.h"
#include "host/posix/posix_clock.h"
#include "host/posix/write_all.h"
#include "host/testing/fake_clock.h"
#include "host/testing/paced_clock.h"
#include "host/testing/poll_until.h"
#include "host/testing/pty.h"

namespace lapscope {
namespace {

using testing::PacedClock;
using testing::ReadMaster;
using testing::ReadMasterUntil;
using testing::SameSettings;

// Forks a child on a new pseudo-terminal of rows x cols, as a UTF-8 xterm;
// master receives the other side. Returns 0 in the child, as forkpty does.
pid_t ForkInXterm(unsigned short rows, unsigned short cols, int& master) {
  const pid_t child = testing::ForkOnPty(rows, cols, master);
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm", 1);
    // Whoever runs the tests may do so in GNU screen, or in mlterm (whose
    // MLTERM would make the xterm an mlterm, asked other questions) or in
    // tmux (whose TMUX the cases of an mlterm must not see).
    unsetenv("STY");
    unsetenv("MLTERM");
    unsetenv("TMUX");
  }
  return child;
}

// The console of the child, on a paced clock; *clock is set to it.
std::unique_ptr<HostConsole> StartPaced(bool held, PacedClock** clock) {
  auto paced = std::make_unique<PacedClock>(held);
  *clock = paced.get();
  return HostConsole::Start(std::move(paced));
}

// The child's first key, over up to 300 of the keyboard's waits: held, each
// lasts until the test sends something, so a key sent late is still taken.
std::optional<PcKey> KeyWithinWaits(HostConsole& host) {
  std::optional<PcKey> key;
  for (int i = 0; i < 300 && !key; ++i) {
    key = host.keys().TakeKey();
    if (!key) host.keys().Wait();
  }
  return key;
}

// The whole start and end in a pseudo-terminal of 40 rows: the questions,
// the window below the command line, one frame, and everything given back.
TEST(HostConsoleTest, StartsAndEndsInAPseudoTerminal) {
  int master = -1;
  const pid_t child = ForkInXterm(40, 100, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    // The query waits for its answer, however long it takes.
    PacedClock* clock = nullptr;
    auto host = StartPaced(true, &clock);
    clock->held = false;
    const HostStart& start = host->start();
    CellGrid grid(start.width, 25);
    grid.At(start.start_row, 1) = Cell{0x1b, kConsoleColour};
    host->display().Present(grid, {start.start_row, 2});
    auto key = host->keys().TakeKey();
    host->control().Restore();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    const std::string line = "\r\nstart " + std::to_string(start.width) + " " +
                             std::to_string(start.start_row) + " " + std::to_string(start.start_col) +
                             " key " + std::to_string(key ? key->code : 0) +
                             (SameSettings(before, after) ? " same" : " changed") + "\r\n";
    WriteAll(STDOUT_FILENO, line);
    _exit(0);
  }
  std::string seen;
  const std::string start = "\x1b[6n\x1bP$q q\x1b\\\x1b]12;?\a\x1b[?u\x1b[?1036$p\x1b[c";
  ReadMasterUntil(master, start, seen);
  EXPECT_NE(seen.find(start), std::string::npos) << seen;
  WriteAll(master, "k\x1b[35;7R\x1b[?62c");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  // Cursor on terminal row 35: the window is rows 11 to 35, the cursor on
  // screen row 25. The ESC cell shows as its glyph, never as ESC.
  EXPECT_NE(seen.find("start 80 25 7 key 107 same"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\x1b[35;1H\xe2\x86\x90"), std::string::npos) << seen;
  // The keyboard's modes and the cursor colour set after the question.
  EXPECT_NE(seen.find("\x1b[?1036h\x1b[?1h\x1b=\x1b]12;rgb:aaaa/aaaa/aaaa\a", seen.find(start)), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("\x1b[0 q\x1b[r\x1b[0m\x1b[?7h\x1b[35;2H\x1b[?25h\x1b[?1036l"), std::string::npos)
      << seen;
}

// A terminal that answers the cursor query after its deadline: the late
// report is dropped, never taken for the modified F3 it looks like.
TEST(HostConsoleTest, ALateCursorReportIsNoKey) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The query's wait runs out at once; the key waits for the test.
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    clock->held = true;
    // Start() has given up on the answer: past the deadline of the query.
    WriteAll(STDOUT_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    host->control().Restore();
    const std::string line = "\r\nkey " + std::string(key && key->extended ? "extended " : "char ") +
                             std::to_string(key ? key->code : 0) + "\r\n";
    WriteAll(STDOUT_FILENO, line);
    _exit(0);
  }
  std::string seen;
  ReadMasterUntil(master, "[started]", seen);
  ASSERT_NE(seen.find("\x1b[6n\x1bP$q q\x1b\\\x1b]12;?\a\x1b[?u\x1b[?1036$p\x1b[c"), std::string::npos);
  ASSERT_NE(seen.find("[started]"), std::string::npos) << seen;
  WriteAll(master, "\x1b[1;1Rk");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_NE(seen.find("key char 107"), std::string::npos) << seen;
}

// A terminal that takes nothing more of the output (a frozen connection):
// once its buffer is full the frames wait for room, and a SIGTERM (a Break)
// still gets through, so that the run ends instead of waiting in a write.
TEST(HostConsoleTest, ATerminalThatTakesNothingMoreDoesNotHoldOffABreak) {
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    // The query gives up at once: nobody answers it.
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    const HostStart& start = host->start();
    CellGrid grid(start.width, 25);
    for (int frame = 0; !host->signals().Take(Request::Break); ++frame) {
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= start.width; ++col) {
          grid.At(row, col) = Cell{static_cast<std::uint8_t>('A' + (frame + row + col) % 26), kConsoleColour};
        }
      }
      host->display().Present(grid, {1, 1});
      WriteAll(progress[1], "f");
    }
    host->control().Restore();
    _exit(0);
  }
  close(progress[1]);
  // The test reads none of the output: the frames stop once the terminal's
  // buffer is full.
  for (;;) {
    pollfd p{progress[0], POLLIN, 0};
    if (poll(&p, 1, 300) <= 0) {
      int waiting = 0;
      if (ioctl(master, FIONREAD, &waiting) == 0 && waiting >= 1024) break;
      continue;
    }
    char bytes[256];
    if (read(progress[0], bytes, sizeof bytes) <= 0) break;
  }
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = -1;
  const bool ended = testing::PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                        testing::kGenerousWait, testing::kCheapLook);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(progress[0]);
  close(master);
  ASSERT_TRUE(ended) << "the run still waits to write after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The output goes to another terminal than the controlling one, which is
// the keyboard (lapscope > /dev/pts/N typed in another window): the
// keyboard's terminal is asked nothing about a cursor it does not show, and
// a key typed on it before the start is the program's first key.
TEST(HostConsoleTest, OutputOnAnotherTerminalAsksTheKeyboardsTerminalNothing) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    int out_master = -1;
    int out_slave = -1;
    if (!testing::OpenPty(25, 80, out_master, out_slave)) _exit(1);
    dup2(out_slave, STDOUT_FILENO);
    close(out_slave);
    // The key typed before the start is waiting (without a line end: the
    // shell's mode here takes no lines).
    termios shell{};
    tcgetattr(STDIN_FILENO, &shell);
    shell.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &shell);
    testing::PollUntil([] { return testing::Waiting(STDIN_FILENO) > 0; }, testing::kGenerousWait,
                       testing::kCheapLook);
    PacedClock* clock = nullptr;
    auto host = StartPaced(false, &clock);
    clock->held = true;
    WriteAll(STDERR_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    host->control().Restore();
    WriteAll(STDERR_FILENO, "\r\nkey " + std::to_string(key ? key->code : 0) + "\r\n");
    close(out_master);
    _exit(0);
  }
  WriteAll(master, "k");
  std::string seen;
  for (std::string more;
       seen.find("[started]") == std::string::npos && (more = ReadMaster(master, 10'000)).size() > 0;) {
    seen += more;
  }
  ASSERT_NE(seen.find("[started]"), std::string::npos) << seen;
  WriteAll(master, "j");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("key 107"), std::string::npos) << seen;
}

// The end sequences give back the cursor style that the terminal reported
// at start, wherever it reported it: in time, split across reads, or after
// the query's deadline (before its fence); the default where it did not, or
// where it was not asked. A stop gives it back too, and the run that goes on
// afterwards does not ask again.
//
// A part of the terminal's answer comes once the child has read the part
// before it (the first once the query is out), or late: once the start has
// given up on the query at its deadline. The child runs on a paced clock, so
// "in time" and "late" do not depend on the machine's speed.
struct StyleReply {
  bool late;
  std::string bytes;
};

struct StyleRestoreCase {
  const char* name;
  const char* term;
  const char* sty;  // STY of GNU screen, or null
  bool asked;
  std::vector<StyleReply> replies;
  std::string restore;
  bool protocol = false;  // the keyboard protocol answered: pushed and popped
  // How the cursor colour is given back ("": it was never set).
  std::string colour_end = "\x1b]112\a";
  // How mode 1036 is given back.
  std::string alt_end = "\x1b[?1036l";
  // How mlterm's foreground is given back ("": it was never set).
  std::string foreground_end = "";
  bool mlterm = false;               // the terminal is taken for mlterm
  const char* mlterm_var = nullptr;  // MLTERM of mlterm's windows, or null
  const char* tmux_var = nullptr;    // TMUX of a tmux session, or null
};

// The start query as the terminal sees it.
std::string StartQuery(const StyleRestoreCase& c) {
  std::string query = "\x1b[6n";
  if (c.asked) query += "\x1bP$q q\x1b\\";
  if (!c.colour_end.empty()) query += "\x1b]12;?\a";
  if (c.mlterm) query += "\x1b]10;?\a";
  query += "\x1b[?u";
  // Not on the Linux console, which has no DECRQM.
  if (std::string_view(c.term) != "linux") query += "\x1b[?1036$p";
  return query + "\x1b[c";
}

// Runs HostConsole in a child on a pseudo-terminal, answers its start query
// with the replies, types "k", and returns all that the child wrote. The
// child takes the key, shows a frame, then stops (Suspend; its process group
// is orphaned, so it goes on at once), shows one more and ends; with fatal
// it raises SIGUSR1 after the first frame instead.
std::string RunConsoleInPty(const StyleRestoreCase& c, bool fatal) {
  int master = -1;
  const pid_t child = ForkInXterm(25, 80, master);
  if (child < 0) return "fork failed";
  if (child == 0) {
    setenv("TERM", c.term, 1);
    if (c.sty != nullptr) setenv("STY", c.sty, 1);
    if (c.mlterm_var != nullptr) setenv("MLTERM", c.mlterm_var, 1);
    if (c.tmux_var != nullptr) setenv("TMUX", c.tmux_var, 1);
    // The query waits for an answer in time; for a late one, or none, its
    // wait runs out at once. Then the key waits for the test, and what
    // follows runs out its waits again.
    PacedClock* clock = nullptr;
    auto host = StartPaced(!c.replies.empty() && !c.replies.front().late, &clock);
    clock->held = true;
    // Past the query: its deadline has passed or its fence has come.
    WriteAll(STDOUT_FILENO, "[started]");
    const std::optional<PcKey> key = KeyWithinWaits(*host);
    clock->held = false;
    CellGrid grid(80, 25);
    host->display().Present(grid, {24, 1});
    if (fatal) raise(SIGUSR1);
    host->control().Suspend();
    host->display().Present(grid, {24, 1});
    host->control().Restore();
    WriteAll(STDOUT_FILENO, "\r\nkey " + std::to_string(key ? key->code : 0) + "\r\n");
    _exit(0);
  }
  std::string seen;
  ReadMasterUntil(master, StartQuery(c), seen);
  // The slave side tells when the child has read what came before. It is
  // closed again before the end, whose hang-up ends the reads.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(slave, 0);
  for (const StyleReply& reply : c.replies) {
    if (reply.late) {
      ReadMasterUntil(master, "[started]", seen);
      EXPECT_NE(seen.find("[started]"), std::string::npos) << c.name << ": " << seen;
    } else {
      EXPECT_TRUE(testing::WaitUntilRead(slave)) << c.name;
    }
    WriteAll(master, reply.bytes);
  }
  EXPECT_TRUE(testing::WaitUntilRead(slave)) << c.name;
  close(slave);
  WriteAll(master, "k");
  for (std::string more; (more = ReadMaster(master, 10'000)).size() > 0;) seen += more;
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return seen;
}

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const StyleRestoreCase kStyleRestoreCases[] = {
    {"answered", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1bP1$r2 q\x1b\\\x1b[?62c"}}, "\x1b[2 q"},
    {"split", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1bP1$r"}, {false, "4 q\x1b\\\x1b[?62c"}}, "\x1b[4 q"},
    {"late", "xterm", nullptr, true, {{true, "\x1b[25;1R\x1bP1$r6 q\x1b\\\x1b[?62c"}}, "\x1b[6 q"},
    {"late, fence later",
     "xterm",
     nullptr,
     true,
     {{true, "\x1b[25;1R\x1bP1$r3 q\x1b\\"}, {false, "\x1b[?62c"}},
     "\x1b[3 q"},
    {"no answer", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1b[?62c"}}, "\x1b[0 q"},
    {"silent terminal", "xterm", nullptr, true, {}, "\x1b[0 q"},
    {"Linux console", "linux", nullptr, false, {{false, "\x1b[25;1R\x1b[?6c"}}, "\x1b[?0c", false, ""},
    {"GNU screen", "screen", "1.pts-0.host", false, {{false, "\x1b[25;1R\x1b[?1;2c"}}, "\x1b[0 q"},
    {"GNU screen, TERM of its own", "xterm", "1.pts-0.host", false, {{false, "\x1b[25;1R\x1b[?1;2c"}}, "\x1b[0 q"},
    {"protocol and colour",
     "xterm",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1bP1$r2 q\x1b\\\x1b]12;rgb:0000/ffff/0000\x1b\\\x1b[?1u\x1b[?62c"}},
     "\x1b[2 q",
     true,
     "\x1b]12;rgb:0000/ffff/0000\a"},
    {"protocol and colour late",
     "xterm",
     nullptr,
     true,
     {{true, "\x1b[25;1R\x1b]12;rgb:1111/2222/3333\a\x1b[?0u"}, {false, "\x1b[?62c"}},
     "\x1b[0 q",
     true,
     "\x1b]12;rgb:1111/2222/3333\a"},
    {"colour, no protocol",
     "xterm",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1b]12;#00ff00\a\x1b[?62c"}},
     "\x1b[0 q",
     false,
     "\x1b]12;#00ff00\a"},
    // Mode 1036 given back as the terminal had it (VTE sets it), in time or
    // late; reset where the terminal does not know it (urxvt's 0).
    {"Alt mode set",
     "xterm",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1b[?1036;1$y\x1b[?62c"}},
     "\x1b[0 q",
     false,
     "\x1b]112\a",
     "\x1b[?1036h"},
    {"Alt mode set, late",
     "xterm",
     nullptr,
     true,
     {{true, "\x1b[25;1R\x1b[?1036;3$y"}, {false, "\x1b[?62c"}},
     "\x1b[0 q",
     false,
     "\x1b]112\a",
     "\x1b[?1036h"},
    {"Alt mode reset", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1b[?1036;2$y\x1b[?62c"}}, "\x1b[0 q"},
    {"Alt mode not known", "xterm", nullptr, true, {{false, "\x1b[25;1R\x1b[?1036;0$y\x1b[?62c"}}, "\x1b[0 q"},
    // mlterm draws its underline cursor in the foreground colour: that is
    // light grey while the program runs, and given back as mlterm told it.
    // It is asked nothing of the cursor colour, which it ignores.
    {"mlterm",
     "mlterm",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1b]10;rgb:0000/0000/0000\x1b\\\x1b[?1036;2$y\x1b[?63;1c"}},
     "\x1b[0 q",
     false,
     "",
     "\x1b[?1036l",
     "\x1b]10;rgb:0000/0000/0000\a",
     true},
    {"mlterm, late",
     "mlterm",
     nullptr,
     true,
     {{true, "\x1b[25;1R\x1b]10;rgb:0000/0000/0000\a"}, {false, "\x1b[?63;1c"}},
     "\x1b[0 q",
     false,
     "",
     "\x1b[?1036l",
     "\x1b]10;rgb:0000/0000/0000\a",
     true},
    // mlterm's windows have MLTERM set, whatever TERM is; a multiplexer in
    // one inherits it but is another terminal.
    {"mlterm by its MLTERM",
     "xterm-256color",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1b]10;rgb:0000/0000/0000\a\x1b[?1036;2$y\x1b[?63;1c"}},
     "\x1b[0 q",
     false,
     "",
     "\x1b[?1036l",
     "\x1b]10;rgb:0000/0000/0000\a",
     true,
     "3.9.2"},
    {"tmux in mlterm",
     "tmux-256color",
     nullptr,
     true,
     {{false, "\x1b[25;1R\x1b]12;rgb:0000/ffff/0000\a\x1b[?62c"}},
     "\x1b[0 q",
     false,
     "\x1b]12;rgb:0000/ffff/0000\a",
     "\x1b[?1036l",
     "",
     false,
     "3.9.2",
     "/tmp/tmux-1000/default,1234,0"},
    {"GNU screen in mlterm",
     "screen",
     "1.pts-0.host",
     false,
     {{false, "\x1b[25;1R\x1b]12;rgb:0000/ffff/0000\a\x1b[?1;2c"}},
     "\x1b[0 q",
     false,
     "\x1b]12;rgb:0000/ffff/0000\a",
     "\x1b[?1036l",
     "",
     false,
     "3.9.2"},
};

TEST(HostConsoleTest, EveryRestoreGivesBackTheReportedCursorStyle) {
  for (const StyleRestoreCase& c : kStyleRestoreCases) {
    const std::string seen = RunConsoleInPty(c, false);
    EXPECT_EQ(Count(seen, StartQuery(c)), 1u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1bP"), c.asked ? 1u : 0u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1b[6n"), 1u) << c.name << ": " << seen;
    // The stop's restore and the end's, each with the style.
    EXPECT_EQ(Count(seen, "\x1b[r\x1b[0m\x1b[?7h"), 2u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, c.restore + "\x1b[r\x1b[0m\x1b[?7h"), 2u) << c.name << ": " << seen;
    EXPECT_NE(seen.find("key 107"), std::string::npos) << c.name << ": " << seen;
    // The keyboard's modes: set at the start and after the stop, given back
    // at the stop and at the end; the protocol only where it was answered.
    EXPECT_EQ(Count(seen, "\x1b[?1h\x1b="), 2u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1b[?1l\x1b>"), 2u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1b[>1u"), c.protocol ? 2u : 0u) << c.name << ": " << seen;
    EXPECT_EQ(Count(seen, "\x1b[<u"), c.protocol ? 2u : 0u) << c.name << ": " << seen;
    // The cursor light grey while running, its colour given back.
    const std::size_t colours = c.colour_end.empty() ? 0u : 2u;
    EXPECT_EQ(Count(seen, "\x1b]12;rgb:aaaa/aaaa/aaaa\a"), colours) << c.name << ": " << seen;
    if (!c.colour_end.empty()) {
      EXPECT_EQ(Count(seen, c.colour_end), 2u) << c.name << ": " << seen;
    }
    // mlterm's foreground likewise, where it told it.
    const std::size_t foregrounds = c.foreground_end.empty() ? 0u : 2u;
    EXPECT_EQ(Count(seen, "\x1b]10;rgb:aaaa/aaaa/aaaa\a"), foregrounds) << c.name << ": " << seen;
    if (!c.foreground_end.empty()) {
      EXPECT_EQ(Count(seen, c.foreground_end), 2u) << c.name << ": " << seen;
    }
    const std::size_t queries = colours / 2 + (c.mlterm ? 1u : 0u);
    EXPECT_EQ(Count(seen, "\x1b]"), queries + 2 * colours + 2 * foregrounds) << c.name << ": " << seen;
    // Every operating system command ends in BEL.
    EXPECT_EQ(Count(seen, "\a"), Count(seen, "\x1b]")) << c.name << ": " << seen;
    // Mode 1036 given back at the stop and at the end, as it was.
    EXPECT_EQ(Count(seen, c.alt_end + "\x1b[?1l\x1b>"), 2u) << c.name << ": " << seen;
  }
}

// The fatal-signal handler writes its reset string as it was made: with the
// style reported at start, in time or late.
TEST(HostConsoleTest, AFatalSignalGivesBackTheReportedCursorStyle) {
  for (const char* name : {"answered", "late", "no answer", "protocol and colour", "protocol and colour late",
                           "Alt mode set, late", "mlterm"}) {
    const StyleRestoreCase* found = nullptr;
    for (const StyleRestoreCase& c : kStyleRestoreCases) {
      if (std::string_view(c.name) == name) found = &c;
    }
    ASSERT_NE(found, nullptr) << name;
    const std::string seen = RunConsoleInPty(*found, true);
    EXPECT_NE(seen.find(found->restore + "\0337\x1b[r\0338\x1b[0m"), std::string::npos) << name << ": " << seen;
    const std::string modes_end = found->alt_end + "\x1b[?1l\x1b>" + (found->protocol ? "\x1b[<u" : "") +
                                  found->colour_end + found->foreground_end;
    EXPECT_NE(seen.find(modes_end, seen.find("\0337\x1b[r\0338")), std::string::npos) << name << ": " << seen;
    EXPECT_EQ(seen.find("key "), std::string::npos) << name << ": " << seen;
  }
}

}  // namespace
}  // namespace lapscope
