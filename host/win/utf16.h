#pragma once
// UTF-8 <-> UTF-16, as the Win32 calls take text (the ...W functions), on
// char16_t so that it needs no <windows.h> and means the same on every host.
// Bad input becomes U+FFFD by the Unicode standard's rule; utf16_test holds
// both ways to MultiByteToWideChar and WideCharToMultiByte (CP_UTF8, no
// flags) on every short text, and names the rows where Wine's calls differ.

#include <string>
#include <string_view>

namespace lapscope {

// A UTF-8 text as UTF-16. Each maximal part of a sequence that is no UTF-8
// (a stray continuation byte, a lead byte that no character starts with, an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut
// short) becomes one U+FFFD, and the decoding goes on at the byte after it.
std::u16string Utf8ToUtf16(std::string_view text);

// A UTF-16 text as UTF-8; a surrogate without its other half becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace lapscope
