// The text of a line the program writes to the terminal itself, from any
// bytes, under either kind of locale: no control byte and no escape
// sequence ever comes out; under UTF-8 what comes out is UTF-8 whose
// characters are none of the control characters (C0, DEL, C1), otherwise
// it is printable ASCII alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/terminal_text.h"
#include "fuzz/check.h"

using lapscope_fuzz::Check;

namespace {

bool PrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Whether text is UTF-8 with none of the control characters.
bool ShowableUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
    if (at + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0u) != 0x80u) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length > 1 && c < least[length]) return false;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    at += length;
  }
  return true;
}

bool AllPrintableAscii(std::string_view text) {
  for (char c : text) {
    if (!PrintableAscii(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lapscope;
  if (size == 0) return 0;
  // The first byte picks the locale; the rest is the text.
  const bool utf8 = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  for (const std::string& shown : {HostTextForTerminal(text, utf8), Cp437TextForTerminal(text, utf8)}) {
    Check(utf8 ? ShowableUtf8(shown) : AllPrintableAscii(shown));
  }
  // What can be shown as it is, is.
  if (AllPrintableAscii(text)) {
    Check(HostTextForTerminal(text, utf8) == text);
    Check(Cp437TextForTerminal(text, utf8) == text);
  }
  if (utf8 && ShowableUtf8(text)) Check(HostTextForTerminal(text, utf8) == text);
  // One character or "?" for each byte of the host's text.
  Check(HostTextForTerminal(text, utf8).size() <= text.size());
  return 0;
}
