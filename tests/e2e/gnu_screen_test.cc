// lapscope under GNU screen, itself in a tmux pane. screen does not erase in
// the current background (its bce is off by default): a row that a line feed
// scrolls in shows screen's own colours until someone writes it. After a
// start that scrolls (the command typed on the bottom row) and a listing
// whose line ends scroll, every row of the program's window must be light
// grey on black, cell by cell, and the rows above the window must show what
// they showed before the run, in the colours they had.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "e2e_fixture.h"
#include "expected_screens.h"

namespace lapscope_e2e {
namespace {

constexpr int kDefault = -1;

struct Colours {
  int fg = kDefault;
  int bg = kDefault;
  friend bool operator==(const Colours&, const Colours&) = default;
};

struct PaneCell {
  char ch = ' ';  // the first byte of the glyph: enough to read digits
  Colours colours;
};

// Applies the parameters of one SGR sequence as tmux writes them.
void ApplySgr(const std::string& params, Colours& colours) {
  std::vector<int> values;
  std::stringstream stream(params);
  for (std::string part; std::getline(stream, part, ';');)
    values.push_back(part.empty() ? 0 : std::stoi(part));
  if (values.empty()) values.push_back(0);
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      colours = Colours{};
    } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
      colours.fg = v;
    } else if (v == 39) {
      colours.fg = kDefault;
    } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
      colours.bg = v;
    } else if (v == 49) {
      colours.bg = kDefault;
    } else if (v == 38 || v == 48) {
      // An indexed or direct colour: never the console's.
      (v == 38 ? colours.fg : colours.bg) = 1000 + v;
      i += (i + 1 < values.size() && values[i + 1] == 5) ? 2u : 4u;
    }
  }
}

// The pane's rows as cells with their colours, from capture-pane -e -N; the
// colours carry on from row to row as tmux writes them.
std::vector<std::vector<PaneCell>> ParseCells(const std::string& capture) {
  std::vector<std::vector<PaneCell>> rows(1);
  Colours colours;
  for (size_t i = 0; i < capture.size(); ++i) {
    const auto c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = capture.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), colours);
      i = end;
    } else if (c < 0x80 || c >= 0xc0) {
      rows.back().push_back(PaneCell{static_cast<char>(c), colours});
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

std::string Describe(const std::vector<PaneCell>& row) {
  std::string text = std::to_string(row.size()) + " cells:";
  for (const PaneCell& cell : row) {
    text += " " + std::string(1, cell.ch) + "(" + std::to_string(cell.colours.fg) + "/" +
            std::to_string(cell.colours.bg) + ")";
  }
  return text;
}

std::string FindScreen() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/screen";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A private folder of its own under /tmp, removed with it.
struct ShortFolder {
  ShortFolder() {
    char name[] = "/tmp/lapscope-screen.XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~ShortFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ShortFolder(const ShortFolder&) = delete;
  ShortFolder& operator=(const ShortFolder&) = delete;
  std::filesystem::path path;
};

struct ScreenCase {
  const char* name;
  int rows;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class GnuScreenTest : public LapscopeE2eTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(GnuScreenTest, EveryRowOfTheWindowIsLightGreyOnBlack) {
  const std::string screen = FindScreen();
  if (screen.empty()) GTEST_SKIP() << "GNU screen is not installed";
  const int rows = GetParam().rows;
  // screen's own files: no user's settings, its sockets in a folder of the
  // test's (screen wants it private) with a short path, under /tmp whatever
  // TMPDIR is: a socket's path may not exceed 107 bytes. screen ends with the
  // tmux pane that holds it: a screen that detached on the hang-up would
  // outlive the test, with its shell, in a folder already removed.
  const std::filesystem::path root = bin_dir().parent_path();
  const ShortFolder sockets_folder;
  ASSERT_FALSE(sockets_folder.path.empty());
  const std::filesystem::path& sockets = sockets_folder.path;
  std::ofstream(root / "screenrc") << "startup_message off\ndefbce off\nautodetach off\n";

  auto tmux = StartSession(80, rows);
  ASSERT_TRUE(tmux);
  tmux->Run("SCREENDIR=" + ShellQuote(sockets.string()) + " exec " + ShellQuote(screen) + " -c " +
            ShellQuote((root / "screenrc").string()));
  ASSERT_TRUE(tmux->WaitFor([](const PaneSnapshot& s) { return s.Row(1) == "$" && s.cursor.row == 1; }))
      << tmux->last_snapshot().Dump();

  // The command on the bottom row: the window ends there, the start scrolls
  // it one row, and every line of the listing scrolls it once more.
  const int lines = rows + 5;
  tmux->Run("clear; seq 1 " + std::to_string(lines) + "; lapscope V105.TRK");
  ASSERT_TRUE(tmux->WaitForText(kPressExit)) << tmux->last_snapshot().Dump();

  const auto cells = ParseCells(tmux->CaptureCellsWithEscapes());
  const int window_top = rows >= 25 ? rows - 24 : 1;
  const Colours console{37, 40};
  for (int row = window_top; row <= rows; ++row) {
    const std::vector<PaneCell> empty;
    const auto& cells_of_row =
        static_cast<size_t>(row) <= cells.size() ? cells[static_cast<size_t>(row - 1)] : empty;
    bool all_console = cells_of_row.size() == 80;
    for (const PaneCell& cell : cells_of_row) all_console = all_console && cell.colours == console;
    EXPECT_TRUE(all_console) << "row " << row << ": " << Describe(cells_of_row) << "\n"
                             << tmux->last_snapshot().Dump();
  }
  // Above the window: seq's numbers, one per row, in screen's colours.
  const int first_number = lines - (rows - 1) + 1;
  for (int row = 1; row < window_top; ++row) {
    const std::string number = std::to_string(first_number + row - 1);
    EXPECT_EQ(tmux->last_snapshot().Row(row), number) << tmux->last_snapshot().Dump();
    ASSERT_LE(static_cast<size_t>(row), cells.size());
    for (const PaneCell& cell : cells[static_cast<size_t>(row - 1)]) {
      EXPECT_EQ(cell.colours, Colours{})
          << "row " << row << ": " << Describe(cells[static_cast<size_t>(row - 1)]);
    }
  }
  EXPECT_NE(tmux->last_snapshot().FindRow(std::string(kSentence105)), 0) << tmux->last_snapshot().Dump();
  tmux->SendKeys({"x"});
  ASSERT_TRUE(tmux->WaitForText(kFarewell)) << tmux->last_snapshot().Dump();
}

const ScreenCase kScreenCases[] = {
    {"Rows25", 25},
    {"Rows24", 24},
    {"Rows40", 40},
};

std::string ScreenCaseName(const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Terminals, GnuScreenTest, ::testing::ValuesIn(kScreenCases), ScreenCaseName);

}  // namespace
}  // namespace lapscope_e2e
