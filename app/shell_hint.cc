#include "app/shell_hint.h"

#include <cstdint>

#include "app/command_tail.h"
#include "host/cp437.h"

namespace lapscope {
namespace {

bool PrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The length of the UTF-8 character at the start of text that is no
// control character (C0, DEL, C1), or 0 where the bytes are no such
// character.
std::size_t ShowableUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return PrintableAscii(lead) ? 1 : 0;
  std::size_t length = 0;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (next & 0x3Fu);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0xA0) return 0;
  return length;
}

// A host path as the shell's user typed it; under UTF-8 its characters,
// otherwise printable ASCII; every other byte as "?".
std::string ShownHostPath(std::string_view path, bool utf8) {
  std::string shown;
  for (std::size_t at = 0; at < path.size();) {
    const auto byte = static_cast<unsigned char>(path[at]);
    const std::size_t length = utf8 ? ShowableUtf8(path.substr(at)) : PrintableAscii(byte) ? 1 : 0;
    if (length == 0) {
      shown += '?';
      ++at;
    } else {
      shown += path.substr(at, length);
      at += length;
    }
  }
  return shown;
}

// A DOS path in code page 437 as the screen shows it: under UTF-8 each
// byte's glyph, otherwise printable ASCII and "?".
std::string ShownDosPath(std::string_view path, bool utf8) {
  std::string shown;
  for (const char c : path) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (utf8) {
      shown += Cp437ToUtf8(byte);
    } else {
      shown += PrintableAscii(byte) ? c : '?';
    }
  }
  return shown;
}

}  // namespace

std::optional<std::string> ShellHint(FileLayer& files, std::string_view joined_arguments,
                                     std::string_view command_tail, bool utf8) {
  if (RunModeOf(command_tail) != RunMode::OneShot || IsHelpKeyword(command_tail)) return std::nullopt;
  if (files.Reaches(command_tail, joined_arguments)) return std::nullopt;
  const std::optional<std::string> dos = files.DosPathOf(joined_arguments);
  if (!dos) return std::nullopt;
  return "lapscope: " + ShownHostPath(joined_arguments, utf8) + " is " + ShownDosPath(*dos, utf8) + "\n";
}

}  // namespace lapscope
