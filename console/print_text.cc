#include "console/console.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lapscope {
namespace {

// The count of bytes from the start of text that are printable (32 or more).
std::size_t PrintableRun(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && static_cast<std::uint8_t>(text[n]) >= 32) ++n;
  return n;
}

}  // namespace

int Console::Column() const {
  if (state_.output_route == OutputRoute::Stream) return state_.stream_column;
  return state_.cursor.col;
}

void Console::PrintText(std::string_view text) {
  BeginScreenOperation();
  // The fit rule, once per text: a text that does not fit in the room left
  // starts on a fresh row. On the Stream route the column can pass W + 1,
  // so the room can be negative and even an empty text gets a line end.
  const long long column = Column();
  const auto length = static_cast<long long>(text.size());
  const long long room = state_.width - (column - 1);
  if (column > 1 && (length >= 256 || length > room)) PrintChar('\r');
  // Run by run: the printable bytes of a run go into their cells and onto
  // the stream in one go, each control byte through PrintChar. Figure B (a
  // stream run of 2,000 checks against one xargs file -b) needs it: with
  // every byte through PrintChar, B rose by a quarter, past its guard of 4.
  while (!text.empty()) {
    const std::size_t n = PrintableRun(text);
    if (n == 0) {
      PrintChar(static_cast<std::uint8_t>(text.front()));
      text.remove_prefix(1);
      continue;
    }
    const std::string_view run = text.substr(0, n);
    PutRun(run);
    if (Echoing()) StreamRun(run);
    if (printer_copy_.on()) printer_copy_.PutRun(run);
    CountOutput(n);
    text.remove_prefix(n);
  }
}

void Console::PrintLine(std::string_view text) {
  PrintText(text);
  PrintChar('\r');
}

}  // namespace lapscope
