#pragma once
// Text between the program's UTF-8 host names and the UTF-16 of the Win32
// calls (the ...W functions: never the ANSI code page), by the conversion of
// host/win/utf16.h, which the fuzz targets reach.

#include <string>
#include <string_view>

namespace lapscope {

// A UTF-8 text as UTF-16; bytes that are no UTF-8 become U+FFFD.
std::wstring Widen(std::string_view text);
// A UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

}  // namespace lapscope
