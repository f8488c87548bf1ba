#include "console/console.h"

#include <cstdint>
#include <cstring>

namespace lapscope {
namespace {

// Whether a word of eight bytes holds one below 32: subtracting 32 from
// each byte borrows into a high bit that was clear exactly then.
bool HasControlByte(const char* eight) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  std::uint64_t word;
  std::memcpy(&word, eight, 8);
  return ((word - kOnes * 32) & ~word & kHighs) != 0;
}

// The count of bytes from the start of text that are printable (32 or
// more), eight at a time.
std::size_t PrintableRun(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    if (HasControlByte(text.data() + i)) break;
  }
  // The bytes after the last whole word are in the word that ends with the
  // last byte; the ones before them in it are printable.
  const bool past_words = i + 8 > text.size();
  if (past_words && text.size() >= 8 && !HasControlByte(text.data() + text.size() - 8)) return text.size();
  while (i < text.size() && static_cast<std::uint8_t>(text[i]) >= 32) ++i;
  return i;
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
  PrintBytes(text);
}

void Console::PrintLine(std::string_view text) {
  PrintText(text);
  EndLine();
}

void Console::EndLine() {
  BeginScreenOperation();
  NewLine();
  if (Echoing()) StreamLineEnd();
  if (printer_copy_.on()) printer_copy_.LineEnd();
  CountOutput(1);
}

void Console::PrintBytes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = i + PrintableRun(text.substr(i));
    if (end == i) {
      PrintChar(static_cast<std::uint8_t>(text[i]));
      ++i;
      continue;
    }
    const std::string_view run = text.substr(i, end - i);
    PutRun(run);
    if (Echoing()) StreamRun(run);
    if (printer_copy_.on()) printer_copy_.PutRun(run);
    CountOutput(run.size());
    i = end;
  }
}

}  // namespace lapscope
