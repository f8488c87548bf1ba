/*
 * Brings pattern and name into the same 11-character padded form, so that matching is a comparison
 * position by position. The constructor splits the pattern once; Matches splits each name the same
 * way, and ExactName joins the fields again. Case is not folded.
 */
#include "files/wildcard.h"

#include <algorithm>

namespace lapscope {
namespace {

using Fields = std::array<char, 11>;

// Spaces pad both fields; a "*" turns the rest of its field into "?".
void Fill(std::string_view text, char* field, std::size_t width) {
  // Text beyond the width is dropped: "TRACK12345" fills the name field with "TRACK123".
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
  // Split at its first dot, ".." would get the extension "."; kept whole, its extension is blank.
  if (name.find_first_not_of('.') == std::string_view::npos) dot = std::string_view::npos;  // "." and ".."
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  Fill(base, f.data(), 8);
  Fill(ext, f.data() + 8, 3);
  return f;
}

// The result points into field and must not outlive it.
std::string_view Unpadded(const char* field, std::size_t width) {
  std::string_view s(field, width);
  std::size_t end = s.find_last_not_of(' ');
  return s.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

}  // namespace

ShortPattern::ShortPattern(std::string_view pattern) : chars_(FieldsOf(pattern)) {
  // Fill has already turned "*" into "?".
  any_wildcard_ = std::find(chars_.begin(), chars_.end(), '?') != chars_.end();
  all_wildcard_ = std::all_of(chars_.begin(), chars_.end(), [](char c) { return c == '?'; });
}

bool ShortPattern::Matches(std::string_view dos_name) const {
  if (all_wildcard_) return true;
  Fields n = FieldsOf(dos_name);
  for (std::size_t k = 0; k < chars_.size(); ++k) {
    if (chars_[k] != '?' && chars_[k] != n[k]) return false;
  }
  return true;
}

// Meaningful only when Exact() holds; otherwise "?" stays in the result.
std::string ShortPattern::ExactName() const {
  std::string name(Unpadded(chars_.data(), 8));
  std::string_view ext = Unpadded(chars_.data() + 8, 3);
  if (!ext.empty()) {
    name += '.';
    name += ext;
  }
  return name;
}

bool MatchesPattern(std::string_view pattern, std::string_view dos_name) {
  return ShortPattern(pattern).Matches(dos_name);
}

}  // namespace lapscope
