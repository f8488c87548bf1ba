#include "console/console.h"

namespace lapscope {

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
  PrintBytes(text);
}

void Console::PrintLine(std::string_view text) {
  PrintText(text);
  PrintChar('\r');
}

void Console::PrintBytes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && static_cast<std::uint8_t>(text[end]) >= 32) ++end;
    if (end == i) {
      PrintChar(static_cast<std::uint8_t>(text[i]));
      ++i;
      continue;
    }
    const std::string_view run = text.substr(i, end - i);
    PutRun(run);
    if (Echoing()) StreamRun(run);
    CountOutput(run.size());
    i = end;
  }
}

}  // namespace lapscope
