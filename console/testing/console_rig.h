#pragma once
// A console wired to the in-memory fakes, for tests of the console and of the
// layers built on it. Link lapscope_console and lapscope_host_fakes.

#include <string>

#include "console/console.h"
#include "host/testing/fakes.h"

namespace lapscope {

inline ConsoleSetup ScreenSetup(int width = 80, CursorPos start = {}) {
  return ConsoleSetup{OutputRoute::Screen, InputRoute::Keyboard, width, start};
}

inline ConsoleSetup StreamSetup(int width = 80, CursorPos start = {}) {
  return ConsoleSetup{OutputRoute::Stream, InputRoute::Stream, width, start};
}

struct ConsoleRig {
  explicit ConsoleRig(const ConsoleSetup& setup = ScreenSetup()) : console(setup, display, out, keys) {}

  // The row of the console's grid, with its trailing blanks removed.
  std::string Row(int row) const {
    std::string text = RowText(console.Grid(), row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Every byte the Stream route has written so far.
  std::string& Stream() {
    console.ReleaseStream();
    return out.bytes;
  }

  FakeDisplay display;
  FakeByteSink out;
  FakeKeySource keys;
  Console console;
};

// Every cell of both grids, characters and attributes, and the same size.
inline bool SameGrid(const CellGrid& a, const CellGrid& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int row = 1; row <= a.Height(); ++row) {
    for (int col = 1; col <= a.Width(); ++col) {
      if (!(a.At(row, col) == b.At(row, col))) return false;
    }
  }
  return true;
}

}  // namespace lapscope
