#include "files/wildcard.h"

#include <array>

namespace lapscope {
namespace {

struct Fields {
  std::array<char, 11> chars;  // the name in 0-7, the extension in 8-10
};

// Spaces pad both fields; a "*" turns the rest of its field into "?".
void Fill(std::string_view text, char* field, std::size_t width) {
  for (std::size_t k = 0; k < width; ++k) {
    if (k < text.size() && text[k] == '*') {
      for (; k < width; ++k) field[k] = '?';
      return;
    }
    field[k] = k < text.size() ? text[k] : ' ';
  }
}

Fields FieldsOf(std::string_view name) {
  Fields f;
  std::size_t dot = name.find('.');
  if (name.find_first_not_of('.') == std::string_view::npos) dot = std::string_view::npos;  // "." and ".."
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  Fill(base, f.chars.data(), 8);
  Fill(ext, f.chars.data() + 8, 3);
  return f;
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view dos_name) {
  Fields p = FieldsOf(pattern);
  Fields n = FieldsOf(dos_name);
  for (std::size_t k = 0; k < p.chars.size(); ++k) {
    if (p.chars[k] != '?' && p.chars[k] != n.chars[k]) return false;
  }
  return true;
}

}  // namespace lapscope
