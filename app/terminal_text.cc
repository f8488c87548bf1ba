/*
 * Both functions build a new string and keep no state. Host text is walked character by character,
 * with ShowableUtf8 deciding how far to step, while code page 437 text is mapped one byte at a
 * time.
 */
#include "app/terminal_text.h"

#include <cstdint>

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
  // A sequence cut off by the end of the text stops here, before the loop could read past it.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (next & 0x3Fu);
  }
  // The smallest code point for each length, indexed by length, rejects overlong forms: E0 80 AF
  // decodes to 0x2F, below 0x800. The 0xA0 bound drops C1 controls, such as C2 9B for 0x9B.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0xA0) return 0;
  return length;
}

}  // namespace

std::string HostTextForTerminal(std::string_view text, bool utf8) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8 ? ShowableUtf8(text.substr(at)) : PrintableAscii(byte) ? 1 : 0;
    if (length == 0) {
      shown += '?';
      // Step one byte only, so that a bad lead swallows nothing after it: C2 9B becomes two
      // question marks.
      ++at;
    } else {
      shown += text.substr(at, length);
      at += length;
    }
  }
  return shown;
}

std::string Cp437TextForTerminal(std::string_view text, bool utf8) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (utf8) {
      shown += Cp437ToUtf8(byte);
    } else {
      shown += PrintableAscii(byte) ? c : '?';
    }
  }
  return shown;
}

}  // namespace lapscope
