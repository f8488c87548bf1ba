#pragma once
// Code page 437: the glyph of every byte, and the way back from a character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lapscope {

// The Unicode code point of the glyph of byte b (0x00 and 0xFF: a space).
char32_t Cp437ToUnicode(std::uint8_t b);

// The UTF-8 encoding of that glyph (1 to 3 bytes).
std::string_view Cp437ToUtf8(std::uint8_t b);

// The byte whose glyph is the character c, alternates of disputed glyphs
// included; nothing when code page 437 has no such glyph.
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

// Text from the host in UTF-8 (a command line) as code page 437: each
// character whose glyph is a byte of 128 to 255 becomes that byte; ASCII,
// characters without a glyph or whose glyph is a control byte (the note is
// 13), and bytes that are no UTF-8 stay as they are. At most limit bytes
// come out, never part of a character kept as its UTF-8 bytes.
std::string Utf8ToCp437(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace lapscope
