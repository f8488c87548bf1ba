#include "host/win/command_line.h"

namespace lapscope {

std::wstring_view TailOfCommandLine(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
  }
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) ++at;
  return line.substr(at);
}

std::vector<std::string> CommandLineArguments(std::string_view tail) {
  // Byte by byte: the bytes that split and quote are ASCII, which no byte
  // of a UTF-8 character is.
  std::vector<std::string> arguments;
  std::string argument;
  bool open = false;    // an argument has begun (a quote begins an empty one)
  bool quoted = false;  // inside a quoted stretch
  for (std::size_t at = 0; at < tail.size();) {
    const char c = tail[at];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (open) arguments.push_back(std::move(argument));
      argument.clear();
      open = false;
      ++at;
      continue;
    }
    open = true;
    if (c == '\\') {
      std::size_t end = tail.find_first_not_of('\\', at);
      if (end == std::string_view::npos) end = tail.size();
      const std::size_t run = end - at;
      at = end;
      if (at < tail.size() && tail[at] == '"') {
        argument.append(run / 2, '\\');
        if (run % 2 == 1) {
          argument += '"';
          ++at;
        }
      } else {
        argument.append(run, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && at + 1 < tail.size() && tail[at + 1] == '"') {
        argument += '"';
        at += 2;
        continue;
      }
      quoted = !quoted;
      ++at;
      continue;
    }
    argument += c;
    ++at;
  }
  if (open) arguments.push_back(std::move(argument));
  return arguments;
}

}  // namespace lapscope
