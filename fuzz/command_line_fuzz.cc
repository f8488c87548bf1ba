// The raw command line of Windows to the command tail, from any UTF-16 text
// (two bytes a unit): the tail after the program's name is a suffix of the
// line, starts with no blank, and what is cut off is the name by the rule of
// cmd.exe and blanks; as UTF-8 it is UTF-8 (a lone surrogate a U+FFFD), and
// the command tail made of it keeps to the PC's 126 bytes; its arguments,
// as the C runtime splits it, hold no byte more than it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_tail.h"
#include "fuzz/check.h"
#include "host/win/command_line.h"
#include "host/win/utf16.h"

using lapscope_fuzz::Check;

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  std::wstring line;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    line.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

  const std::wstring_view tail = TailOfCommandLine(line);
  Check(tail.size() <= line.size());
  Check(tail.data() + tail.size() == line.data() + line.size());
  Check(tail.empty() || !IsBlank(tail.front()));
  // What goes: the name, then blanks.
  std::wstring_view name = std::wstring_view(line).substr(0, line.size() - tail.size());
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  if (!line.empty() && line.front() == L'"') {
    const std::size_t close = line.find(L'"', 1);
    if (close == std::wstring::npos)
      Check(tail.empty());
    else
      Check(name.size() == close + 1);
  } else {
    Check(name.find_first_of(L" \t") == std::wstring_view::npos);
    Check(tail.empty() || name.size() < line.size());
  }

  // As CommandLineTail narrows it.
  const std::u16string wide(tail.begin(), tail.end());
  const std::string utf8 = Utf16ToUtf8(wide);
  Check(Utf16ToUtf8(Utf8ToUtf16(utf8)) == utf8);
  const std::string text = CommandTailText(utf8, true);
  Check(text.size() <= kCommandTailLimit);
  Check(NormaliseCommandTail(text).size() <= text.size());

  // The arguments of that tail, as the C runtime splits it: no more bytes
  // than the tail, and a tail without quotes or backslashes split at its
  // blanks alone.
  const std::vector<std::string> arguments = CommandLineArguments(utf8);
  std::size_t bytes = 0;
  for (const std::string& argument : arguments) bytes += argument.size();
  Check(bytes <= utf8.size());
  if (utf8.find_first_of("\"\\") == std::string::npos) {
    std::size_t words = 0;
    for (std::size_t at = 0; at < utf8.size();) {
      at = utf8.find_first_not_of(" \t", at);
      if (at == std::string::npos) break;
      ++words;
      at = utf8.find_first_of(" \t", at);
    }
    Check(arguments.size() == words);
    for (const std::string& argument : arguments) Check(argument.find_first_of(" \t") == std::string::npos);
  }
  return 0;
}
