// Feeds arbitrary key sequences to the line editor, twice:
//
// - to the editing model, keys one by one and waiting characters in groups
//   as the reader makes them, checking after every step that the line holds
//   at most 255 bytes, only bytes it may hold, and a cursor index within it;
//   then the field rules on the finished line;
// - to ReadInputLine on a console over the fakes (both routes Stream), and
//   then checks the screen against a second console that is simply sent the
//   clean transcript: when edits never scrolled more than the final lines
//   did, every cell of rows 1 to 24 must look the same and the cursor be
//   at the same place.
//
// Input: byte 0 picks the width (bit 0) and the start row; byte 1 the start
// column; then keys: a byte b is the character key b, except 0, which makes
// the next byte an extended code; the extended code 0 marks a wait (the keys
// after it arrive while the editor waits).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/edit_line.h"
#include "console/field_rules.h"
#include "console/line_editor.h"
#include "errors/run_time_error.h"
#include "fuzz/check.h"
#include "host/cell_grid.h"
#include "host/testing/fakes.h"

using lapscope_fuzz::Check;

namespace {

using namespace lapscope;

using Batch = std::vector<PcKey>;

std::vector<Batch> ParseKeys(const std::uint8_t* data, std::size_t size) {
  std::vector<Batch> batches(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      batches.back().push_back(PcKey{false, data[i]});
    } else if (i + 1 < size) {
      const std::uint8_t code = data[++i];
      if (code == 0) {
        batches.emplace_back();
      } else {
        batches.back().push_back(PcKey{true, code});
      }
    }
  }
  return batches;
}

void CheckLine(const EditLine& line) {
  const std::string& text = line.Text();
  Check(text.size() <= kMaxLineLength);
  Check(line.Cursor() <= text.size());
  for (const char c : text) Check(IsLineByte(static_cast<unsigned char>(c)));
}

void CheckFieldRules(std::string_view line) {
  const std::optional<std::string> value = ApplyFieldRules(line);
  if (!value) {
    Check(line.find(',') != std::string_view::npos || line.find('"') != std::string_view::npos);
    return;
  }
  Check(value->size() <= line.size());
  Check(line.find(*value) != std::string_view::npos);
}

void FuzzModel(const std::vector<Batch>& batches) {
  EditLine line;
  for (const Batch& batch : batches) {
    std::string group;
    for (const PcKey key : batch) {
      if (ClassifyKey(key) == EditKey::Character) {
        group.push_back(static_cast<char>(key.code));
        if (group.size() == kMaxKeyGroup) {
          const std::size_t before = line.Text().size();
          if (line.PutCharacters(group).beep) Check(line.Text().size() == before);
          group.clear();
          CheckLine(line);
        }
        continue;
      }
      if (!group.empty()) line.PutCharacters(group);
      group.clear();
      CheckLine(line);
      const EditOutcome outcome = line.Apply(key);
      CheckLine(line);
      Check(outcome.first_changed == std::string::npos || outcome.first_changed <= line.Text().size());
      if (outcome.signal == EditOutcome::Signal::Enter) {
        CheckFieldRules(line.Text());
        line = EditLine();
      }
    }
    if (!group.empty()) line.PutCharacters(group);
    CheckLine(line);
  }
  CheckFieldRules(line.Text());
}

// A cell as the screen shows it: a blank the editor wrote to erase what it
// drew there looks as a cell never written does.
Cell Shown(Cell cell) {
  if (cell.attr == kUntouched) cell.attr = kConsoleColour;
  return cell;
}

struct Rig {
  explicit Rig(const ConsoleSetup& setup) : console(setup, display, out, keys) {}
  FakeDisplay display;
  FakeByteSink out;
  FakeKeySource keys;
  Console console;
};

void FuzzReader(const ConsoleSetup& setup, const std::vector<Batch>& batches) {
  Rig rig(setup);
  std::size_t next = 0;
  auto push_next = [&] {
    for (const PcKey key : batches[next++]) rig.keys.keys.push_back(key);
  };
  push_next();
  rig.keys.on_wait = [&] {
    if (next < batches.size()) {
      push_next();
    } else {
      rig.keys.stream_ends = true;
    }
  };
  try {
    for (int readings = 0; readings < 64; ++readings) {
      const std::string value = ReadInputLine(rig.console, [] {});
      Check(value.size() <= kMaxLineLength);
      Check(rig.console.GetCursor().col == 1);
    }
  } catch (const ProgramEnd& end) {
    Check(end.kind == ProgramEnd::Kind::Break);
  } catch (const RunTimeError& error) {
    Check(error.number() == Number(ErrorCode::InputPastEndOfFile));
  }
  const CursorPos cursor = rig.console.GetCursor();
  Check(cursor.row >= 1 && cursor.row <= 24);
  Check(cursor.col >= 1 && cursor.col <= setup.width + 1);
  Check(!rig.console.State().cursor_visible);

  ConsoleSetup screen = setup;
  screen.output_route = OutputRoute::Screen;
  Rig reference(screen);
  rig.console.ReleaseStream();
  const std::string& transcript = rig.out.bytes;
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n') ++i;
    reference.console.PrintChar(static_cast<std::uint8_t>(transcript[i]));
  }
  const CellGrid& got = rig.console.Grid();
  const CellGrid& want = reference.console.Grid();
  Check(got.ScrollCount() >= want.ScrollCount());
  if (got.ScrollCount() != want.ScrollCount()) return;
  Check(reference.console.GetCursor() == cursor);
  // Row 25 is left out: Ctrl+T draws the key labels there, and the
  // transcript does not carry them.
  for (int row = 1; row < got.Height(); ++row) {
    for (int col = 1; col <= got.Width(); ++col) Check(Shown(got.At(row, col)) == Shown(want.At(row, col)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ConsoleSetup setup;
  setup.output_route = OutputRoute::Stream;
  setup.input_route = InputRoute::Stream;
  setup.width = (data[0] & 1) ? 40 : 80;
  setup.start = CursorPos{(data[0] >> 1) % 24 + 1, data[1] % (setup.width + 1) + 1};
  const std::vector<Batch> batches = ParseKeys(data + 2, size - 2);
  FuzzModel(batches);
  FuzzReader(setup, batches);
  return 0;
}
