#include "host/win/wide.h"

#include "host/win/utf16.h"

// wchar_t is UTF-16 on Windows: the Win32 calls' text is char16_t's.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace lapscope {

std::wstring Widen(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

}  // namespace lapscope
