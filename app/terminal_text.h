#pragma once
// Text for a line that the program writes to the terminal itself (standard
// error), as the screen would show it: no byte of it ever a control byte or
// part of an escape sequence, whatever the text held.

#include <string>
#include <string_view>

namespace lapscope {

// Text of the host's (a path as the shell passed it): under UTF-8 its
// characters but the control characters (C0, DEL, C1), otherwise printable
// ASCII; every other byte as "?".
std::string HostTextForTerminal(std::string_view text, bool utf8);

// Code page 437 text (a DOS path): under UTF-8 the glyph of each byte,
// otherwise printable ASCII, and "?" for every other byte.
std::string Cp437TextForTerminal(std::string_view text, bool utf8);

}  // namespace lapscope
