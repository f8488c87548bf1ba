// Hostile input: host file names and command-line bytes made of escape
// sequences, control bytes and broken UTF-8, and special files named as the
// track. Whatever a name or a tail holds, the terminal only ever receives
// lapscope's own sequences and glyphs, and every run ends in a screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

// The pane is taller than the 25-row screen: the rows above the window
// belong to the shell and must survive the run untouched.
constexpr int kTallRows = 40;
constexpr int kKeptRows = 30;  // KEEP1..KEEP30 fill rows 2..31 before the run

// Host names that would do harm if any of their bytes reached the terminal
// as they are.
// clang-format off
const std::vector<std::string> kHostileNames = {
    "\x1b[2J.trk",            // clear the screen
    "\x1b[31mred.trk",        // red foreground
    "\x1b]0;PWNED\x07.trk",   // window title
    "bel\x07.trk",            // bell
    "hi\x80\xff.trk",         // bytes that are no UTF-8
    "\x9b" "2J.trk",          // 8-bit CSI, raw
    "\xc2\x9b" "31m.trk",     // 8-bit CSI as UTF-8 (U+009B)
    "cut\xc3.trk",            // a UTF-8 sequence cut short
    "esc\x1b.trk",            // a lone ESC
    "\x7f" "del.trk",         // DEL
    "sur\xed\xa0\x80.trk",    // an encoded surrogate
    "\x0c\x0b\x08" "ff.trk",  // form feed, vertical tab, backspace
};
// clang-format on

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shows bytes with every control and non-ASCII byte as \xNN.
std::string Visible(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// The sequences lapscope sends (see host/tty/terminal.cc and host/tty/renderer.cc),
// written without their ESC. (No std::regex here: g++ 12 warns falsely of
// its internals under the sanitizers.)
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool InCatalogue(std::string_view sequence) {
  static const std::set<std::string_view> kFixed = {
      "7", "8", "[?1036h", "[?1036l", "[6n", "[c", "[?7l", "[?7h", "[0;37;40m", "[0m", "[r", "[?25l", "[?25h",
      "[4 q", "[2 q", "[0 q", "[?2c", "[?8c", "[?0c", "[K", "P$q q\x1b\\",
      // The keyboard's modes and the cursor colour (host/tty/terminal_modes.h).
      "[?1h", "[?1l", "=", ">", "[?u", "[>1u", "[<u", "[J", "]12;?\x1b\\", "]12;rgb:aaaa/aaaa/aaaa\x1b\\",
      "]112\x1b\\"};
  if (kFixed.count(sequence) != 0) return true;
  // The cursor style of the start given back: CSI n SP q.
  if (sequence.size() == 4 && sequence[0] == '[' && sequence[1] >= '0' && sequence[1] <= '6' &&
      sequence.substr(2) == " q") {
    return true;
  }
  // CSI row ; col H and CSI top ; bottom r.
  if (sequence.size() < 5 || sequence[0] != '[') return false;
  if (sequence.back() != 'H' && sequence.back() != 'r') return false;
  std::string_view body = sequence.substr(1, sequence.size() - 2);
  size_t semicolon = body.find(';');
  return semicolon != std::string_view::npos && AllDigits(body.substr(0, semicolon)) &&
         AllDigits(body.substr(semicolon + 1));
}

struct TerminalBytes {
  std::string problem;  // "" when every byte is lapscope's own
  int bells = 0;
};

// Reads what lapscope wrote to its terminal: every ESC must open one of its
// own sequences, the only other control bytes are CR, LF and BEL, and bytes
// from 0x80 up only come as UTF-8 glyphs (no C1 control U+0080..U+009F, no
// broken or overlong sequence); without UTF-8 there are none at all.
TerminalBytes CheckTerminalBytes(std::string_view bytes, bool utf8) {
  TerminalBytes result;
  auto fail = [&](size_t at, const std::string& what) {
    size_t from = at < 24 ? 0 : at - 24;
    result.problem =
        what + " at offset " + std::to_string(at) + ", near \"" + Visible(bytes.substr(from, 64)) + "\"";
    return result;
  };
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      size_t j = i + 1;
      if (j < bytes.size() && bytes[j] == '[') {
        ++j;
        while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) ++j;
        while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
        if (j >= bytes.size() || bytes[j] < 0x40 || bytes[j] > 0x7E) return fail(i, "unfinished CSI");
        ++j;
      } else if (j < bytes.size() && (bytes[j] == 'P' || bytes[j] == ']')) {
        // A control string runs to its ST.
        const size_t st = bytes.find("\x1b\\", j);
        if (st == std::string_view::npos) return fail(i, "unfinished DCS");
        j = st + 2;
      } else if (j < bytes.size()) {
        ++j;
      }
      std::string sequence(bytes.substr(i + 1, j - i - 1));
      if (!InCatalogue(sequence)) return fail(i, "foreign escape sequence ESC " + Visible(sequence));
      i = j;
      continue;
    }
    if (b == 0x07) {
      ++result.bells;
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b != '\r' && b != '\n') return fail(i, "control byte");
      ++i;
      continue;
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (!utf8) return fail(i, "8-bit byte without UTF-8");
    int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + static_cast<size_t>(length) > bytes.size()) {
      return fail(i, "byte that starts no UTF-8 character");
    }
    std::uint32_t code = b & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (int k = 1; k < length; ++k) {
      auto c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return fail(i, "broken UTF-8 character");
      code = (code << 6) | (c & 0x3Fu);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return fail(i, "overlong or invalid UTF-8 character");
    }
    if (code <= 0x9F) return fail(i, "C1 control character");
    i += static_cast<size_t>(length);
  }
  return result;
}

// What the program wrote under `script`, without script's own first and
// last lines.
std::string ProgramBytes(const std::filesystem::path& typescript) {
  std::string raw = ReadFile(typescript);
  if (raw.rfind("Script started", 0) == 0) {
    size_t end = raw.find('\n');
    raw.erase(0, end == std::string::npos ? raw.size() : end + 1);
  }
  size_t done = raw.rfind("\nScript done");
  if (done != std::string::npos) raw.erase(done);
  return raw;
}

// Every SGR in a capture-pane -e must be the program's light grey on black
// or a reset.
std::string ForeignSgr(const std::string& capture) {
  static const std::set<std::string> kAllowed = {"", "0", "37", "40", "39", "49"};
  for (size_t at = capture.find("\x1b["); at != std::string::npos; at = capture.find("\x1b[", at + 1)) {
    size_t end = capture.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || capture[end] != 'm') continue;
    std::string params = capture.substr(at + 2, end - at - 2);
    size_t start = 0;
    for (;;) {
      size_t semicolon = params.find(';', start);
      std::string one = params.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start);
      if (kAllowed.count(one) == 0) return "SGR " + params;
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  return "";
}

class HostileNamesTest : public LapscopeE2eTest {
 protected:
  std::filesystem::path root() const { return bin_dir().parent_path(); }

  std::unique_ptr<TmuxSession> TallSession(bool utf8) {
    SessionOptions options;
    options.columns = 80;
    options.rows = kTallRows;
    options.working_dir = work_dir();
    options.path_dir = bin_dir();
    if (!utf8) options.env = {{"LC_ALL", "C"}};
    auto session = std::make_unique<TmuxSession>(options);
    if (!session->started()) {
      ADD_FAILURE() << "tmux did not come up\n" << session->last_snapshot().Dump();
      return nullptr;
    }
    return session;
  }

  std::string PaneTitle(TmuxSession& tmux) { return tmux.Tmux({"display-message", "-p", "#{pane_title}"}); }

  // Fills the pane with KEEP rows, then runs the command under `script`
  // into <root>/typescript; the command is read from a file so that no
  // hostile byte passes through the command line typed into the pane.
  void RunLow(TmuxSession& tmux, const std::string& command) {
    WriteFile(root() / "command.sh", command + "\n");
    std::filesystem::remove(root() / "typescript");
    tmux.Run("seq -f KEEP%g 1 " + std::to_string(kKeptRows) + "; script -qfec 'sh ../command.sh' ../typescript");
  }

  // The shell's command row and KEEP1..KEEP6 lie above the 25-row window
  // (which ends on row 32, the row below KEEP30) and must still be there.
  void ExpectRowsAboveKept(const PaneSnapshot& s) {
    EXPECT_EQ(s.Row(1).rfind("$ seq -f KEEP", 0), 0u) << s.Dump();
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(s.Row(k + 1), "KEEP" + std::to_string(k)) << "row " << k + 1 << "\n" << s.Dump();
    }
  }

  // Ends the key wait, then checks the terminal after the run and the
  // bytes that reached it.
  void FinishAndCheck(TmuxSession& tmux, const std::string& title_before, bool utf8, int bells) {
    EXPECT_EQ(PaneTitle(tmux), title_before);
    EXPECT_EQ(ForeignSgr(tmux.CaptureWithEscapes()), "");
    ExpectRowsAboveKept(tmux.last_snapshot());
    tmux.SendKeys({"x"});
    ASSERT_TRUE(tmux.WaitForPrompt()) << tmux.last_snapshot().Dump();
    EXPECT_TRUE(tmux.last_snapshot().cursor.visible) << tmux.last_snapshot().Dump();
    EXPECT_EQ(PaneTitle(tmux), title_before);
    ExpectRowsAboveKept(tmux.last_snapshot());
    std::string written = ProgramBytes(root() / "typescript");
    ASSERT_NE(written.find(kFarewell), std::string::npos) << Visible(written);
    TerminalBytes check = CheckTerminalBytes(written, utf8);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.bells, bells);
  }
};

void MakeHostileFiles(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  for (const auto& name : names) WriteFile(dir / name, "\x05");
}

// The DOS names of the .TRK entries in a redirected listing: up to eight
// printable ASCII characters, padding, then ".TRK".
std::vector<std::string> ListedTracks(const std::string& stream) {
  std::vector<std::string> names;
  for (size_t at = stream.find(".TRK"); at != std::string::npos; at = stream.find(".TRK", at + 1)) {
    size_t end = at;
    while (end > 0 && stream[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && end - start < 8 && stream[start - 1] > ' ' && stream[start - 1] <= '~') --start;
    if (start < end) names.push_back(stream.substr(start, end - start) + ".TRK");
  }
  return names;
}

TEST_F(HostileNamesTest, ByteCheckerCatchesWhatWouldHarm) {
  // The checker itself: lapscope's own output passes, every leak fails.
  EXPECT_EQ(CheckTerminalBytes("\x1b[?1036h\x1b[6n\x1b[c\x1b[0;37;40m\x1b[3;1H\xe2\x86\x90x\r\n\x07"
                               "\x1b[2;24r\x1b[24;1H\n\x1b[r\x1b[4 q\x1b[?25h\0337\0338"
                               "\x1bP$q q\x1b\\\x1b[6 q",
                               true)
                .problem,
            "");
  const std::vector<std::string> leaks = {"\x1b[2J",
                                          "\x1b[31m",
                                          "\x1b]0;PWNED\x07",
                                          "a\x9b"
                                          "2J",
                                          "\xc2\x9b",
                                          "\x0c",
                                          "\x08",
                                          "\x7f",
                                          "\xff",
                                          "\xc3",
                                          "\xed\xa0\x80",
                                          "\xc0\xaf",
                                          "\x1b",
                                          "\x1bP+q544e\x1b\\",
                                          "\x1bP$q q",
                                          "\x1b[7 q"};
  for (const auto& leak : leaks) {
    EXPECT_NE(CheckTerminalBytes("ok" + leak + "ok", true).problem, "") << Visible(leak);
  }
  EXPECT_NE(CheckTerminalBytes("\xe2\x86\x90", false).problem, "");
}

TEST_F(HostileNamesTest, ListingOfHostileNamesLeavesTerminalUntouchedAndAliasesReachEachFile) {
  MakeHostileFiles(work_dir(), kHostileNames);

  // The aliases as the program lists them, under the UTF-8 locale of the
  // terminal that types them below: the locale decides which host names
  // are valid short names.
  RunOptions options;
  options.stdin_bytes = "x";
  options.working_dir = work_dir();
  options.set_env = {{"LC_ALL", "C.UTF-8"}};
  RunResult listing = RunRedirected({LapscopeBinary().string(), "*.*"}, options);
  ASSERT_EQ(listing.Describe(), "exit 0") << listing.stderr_bytes;
  std::vector<std::string> tracks = ListedTracks(listing.stdout_bytes);
  std::set<std::string> aliases;
  for (const auto& name : tracks) {
    if (name.find('~') != std::string::npos) aliases.insert(name);
  }
  ASSERT_EQ(aliases.size(), kHostileNames.size()) << Visible(listing.stdout_bytes);

  auto tmux = TallSession(true);
  ASSERT_TRUE(tmux);
  const std::string title = PaneTitle(*tmux);
  RunLow(*tmux, "lapscope '*.*'");
  ASSERT_TRUE(tmux->WaitForText("*.*" + std::string(kNotFound))) << tmux->last_snapshot().Dump();
  FinishAndCheck(*tmux, title, true, 0);

  // Each alias reaches one of the files, all of which begin with 0x05.
  for (const auto& alias : aliases) {
    tmux->Run("clear; lapscope " + ShellQuote(alias));
    ASSERT_TRUE(tmux->WaitForText("Current track file: " + alias)) << tmux->last_snapshot().Dump();
    EXPECT_TRUE(tmux->last_snapshot().Contains(kSentence105)) << alias << "\n"
                                                              << tmux->last_snapshot().Dump();
    tmux->SendKeys({"x"});
    ASSERT_TRUE(tmux->WaitForPrompt()) << alias << "\n" << tmux->last_snapshot().Dump();
  }
  EXPECT_EQ(PaneTitle(*tmux), title);
}

// Long enough that frames go out while the listing scrolls by, so hostile
// entries really pass the renderer; in the C locale too, where every glyph
// beyond ASCII is '?'.
class LongHostileListingTest : public HostileNamesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LongHostileListingTest, OnlyLapscopesOwnBytesReachTheTerminal) {
  const bool utf8 = GetParam();
  // 72,000 entries: a listing of 24,000 went by within one frame's interval
  // on a machine of today. They are names of twelve files, hard links, which
  // take no room of their own.
  for (const auto& hostile : kHostileNames) {
    const std::filesystem::path first = work_dir() / ("0" + hostile);
    WriteFile(first, "\x05");
    for (int i = 1; i < 6000; ++i) {
      std::filesystem::create_hard_link(first, work_dir() / (std::to_string(i) + hostile));
    }
  }
  auto tmux = TallSession(utf8);
  ASSERT_TRUE(tmux);
  const std::string title = PaneTitle(*tmux);
  RunLow(*tmux, "lapscope '*.*'");
  ASSERT_TRUE(tmux->WaitForText("*.*" + std::string(kNotFound))) << tmux->last_snapshot().Dump();
  FinishAndCheck(*tmux, title, utf8, 0);
  std::string written = ProgramBytes(root() / "typescript");
  // Frames go out about every 30 ms: a machine that lists all of it faster
  // shows only the screen after it, and then the listing never met the
  // renderer here.
  if (written.find(".TRK") == std::string::npos) GTEST_SKIP() << "no frame went out during the listing";
}

std::string LocaleName(const ::testing::TestParamInfo<bool>& param_info) {
  return param_info.param ? "Utf8" : "CLocale";
}

INSTANTIATE_TEST_SUITE_P(Locales, LongHostileListingTest, ::testing::Values(true, false), LocaleName);

// A hostile command tail is the track name: it is shown on the not-found
// screen, each byte as its glyph or by its control function (BEL rings, FF
// clears the screen, VT homes the cursor), never passed on.
TEST_F(HostileNamesTest, HostileTailIsShownAsGlyphsOnTheNotFoundScreen) {
  struct Case {
    std::string tail;
    int bells;
  };
  const std::vector<Case> cases = {
      {"\x1b]0;PWNED\x07", 1},
      {"\x1b[2J\x1b[31mRED\x9b"
       "2J\xc2\x9b\x80\xff",
       0},
      {"A\x1b[?25h\x1b[?1049h\033cB", 0},
      {"\x0e\x0f\x1a\x1c\x1d\x1e\x1f\x7f", 0},
  };
  for (bool utf8 : {true, false}) {
    auto tmux = TallSession(utf8);
    ASSERT_TRUE(tmux);
    const std::string title = PaneTitle(*tmux);
    for (const auto& c : cases) {
      SCOPED_TRACE((utf8 ? "UTF-8, tail " : "C locale, tail ") + Visible(c.tail));
      WriteFile(root() / "tail.bin", c.tail);
      tmux->Run("clear");
      ASSERT_TRUE(tmux->WaitForPrompt());
      RunLow(*tmux, "lapscope \"$(cat ../tail.bin)\"");
      ASSERT_TRUE(tmux->WaitForText(kNotFound)) << tmux->last_snapshot().Dump();
      ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
      EXPECT_FALSE(tmux->last_snapshot().cursor.visible) << tmux->last_snapshot().Dump();
      FinishAndCheck(*tmux, title, utf8, c.bells);
      if (HasFatalFailure()) return;
      if (c.tail.find('\x1b') != std::string::npos) {
        // ESC reached the renderer and went out as its glyph.
        EXPECT_NE(ProgramBytes(root() / "typescript").find(utf8 ? "\xe2\x86\x90" : "?"), std::string::npos);
      }
    }
  }
}

// Every byte but NUL (which argv cannot carry) as the whole argument: a
// screen, the farewell, exit 0. The input holds "QUIT\r": its first byte is
// the key of a one-shot run's key wait, the whole a quit word for the two
// bytes whose tail is empty (CR ends the tail, a lone space is skipped).
TEST_F(HostileNamesTest, EveryByteAsTheArgumentEndsInAScreenAndTheFarewell) {
  const std::string farewell = StreamBytes(FarewellLines());
  for (int value = 1; value <= 255; ++value) {
    const std::string arg(1, static_cast<char>(value));
    RunOptions options;
    options.stdin_bytes = "QUIT\r";
    options.working_dir = work_dir();
    RunResult run = RunRedirected({LapscopeBinary().string(), arg}, options);
    SCOPED_TRACE("byte 0x" + Visible(arg) + " (" + std::to_string(value) + ")");
    ASSERT_EQ(run.Describe(), "exit 0") << Visible(run.stdout_bytes) << run.stderr_bytes;
    const std::string& out = run.stdout_bytes;
    ASSERT_GE(out.size(), farewell.size()) << Visible(out);
    EXPECT_EQ(out.substr(out.size() - farewell.size()), farewell) << Visible(out);
    std::string expected_screen;
    if (value == '\r' || value == ' ') {
      expected_screen = std::string(kPromptLine);
    } else if (value == '?') {
      expected_screen = "Syntax:";
    } else {
      expected_screen = std::string(kNotFound);
    }
    EXPECT_NE(out.find(expected_screen), std::string::npos) << Visible(out);
    EXPECT_EQ(run.stderr_bytes, "");
  }
}

TEST_F(HostileNamesTest, SomeBytesAsTheArgumentInTheTerminal) {
  auto tmux = TallSession(true);
  ASSERT_TRUE(tmux);
  const std::string title = PaneTitle(*tmux);
  for (int value : {0x01, 0x07, 0x0c, 0x1b, 0x7f, 0x9b, 0xff}) {
    SCOPED_TRACE("byte " + std::to_string(value));
    WriteFile(root() / "tail.bin", std::string(1, static_cast<char>(value)));
    tmux->Run("clear");
    ASSERT_TRUE(tmux->WaitForPrompt());
    RunLow(*tmux, "lapscope \"$(cat ../tail.bin)\"; echo \"rc=$?\"");
    ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
    EXPECT_TRUE(tmux->last_snapshot().Contains(kNotFound)) << tmux->last_snapshot().Dump();
    FinishAndCheck(*tmux, title, true, value == 0x07 ? 1 : 0);
    EXPECT_TRUE(tmux->last_snapshot().Contains("rc=0")) << tmux->last_snapshot().Dump();
    if (HasFatalFailure()) return;
  }
}

// Special files named as the track never block: each gives at once what it
// holds. Empty ones (a FIFO without a writer, /dev/null) and /dev/zero's
// 0x00 are not valid tracks; a directory and a symlink loop are not found.
TEST_F(HostileNamesTest, SpecialFilesEndAtOnce) {
  ASSERT_EQ(::mkfifo((work_dir() / "FIFO.TRK").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((work_dir() / "FULLFIFO.TRK").c_str(), 0644), 0);
  std::filesystem::create_directory(work_dir() / "DIR.TRK");
  std::filesystem::create_symlink("LOOPB.TRK", work_dir() / "LOOPA.TRK");
  std::filesystem::create_symlink("LOOPA.TRK", work_dir() / "LOOPB.TRK");
  std::filesystem::create_symlink("/dev/zero", work_dir() / "ZERO.TRK");
  // A FIFO whose writer holds 0x05 in it and stays open.
  int writer = ::open((work_dir() / "FULLFIFO.TRK").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "\x05", 1), 1);

  struct Case {
    std::string arg;
    std::string shown;          // the name as the screen shows it
    std::string_view sentence;  // empty: the not-found screen
  };
  const std::vector<Case> cases = {
      {"FIFO.TRK", "FIFO.TRK", kSentenceNotValid},
      {"FULLFIFO.TRK", "FULLFIFO.TRK", kSentence105},
      {"/dev/null", "/DEV/NULL", kSentenceNotValid},
      {"/dev/zero", "/DEV/ZERO", kSentenceNotValid},
      {"ZERO.TRK", "ZERO.TRK", kSentenceNotValid},
      {"DIR.TRK", "DIR.TRK", {}},
      {"LOOPA.TRK", "LOOPA.TRK", {}},
      {"/dev", "/DEV", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    // A run that blocks is killed at the timeout and does not exit 0.
    RunOptions options;
    options.stdin_bytes = "x";
    options.working_dir = work_dir();
    RunResult run = RunRedirected({LapscopeBinary().string(), c.arg}, options);
    EXPECT_EQ(run.Describe(), "exit 0");
    if (c.sentence.empty()) {
      EXPECT_NE(run.stdout_bytes.find(c.shown + std::string(kNotFound)), std::string::npos) << run.stdout_bytes;
    } else {
      EXPECT_NE(run.stdout_bytes.find("Current track file: " + c.shown), std::string::npos) << run.stdout_bytes;
      EXPECT_NE(run.stdout_bytes.find(c.sentence), std::string::npos) << run.stdout_bytes;
    }
    EXPECT_NE(run.stdout_bytes.find(kFarewell), std::string::npos) << run.stdout_bytes;
  }

  // The same in the terminal, for the FIFO without a writer.
  auto tmux = StartSession(80, 25);
  ASSERT_TRUE(tmux);
  tmux->Run("lapscope fifo.trk");
  EXPECT_TRUE(tmux->WaitForText(kSentenceNotValid)) << tmux->last_snapshot().Dump();
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"x"});
  EXPECT_TRUE(tmux->WaitForPrompt()) << tmux->last_snapshot().Dump();
  ::close(writer);
}

}  // namespace
}  // namespace lapscope_e2e
