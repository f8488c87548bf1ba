#include "files/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "files/name_table.h"
#include "files/resolve_path.h"
#include "host/cp437.h"

namespace lapscope {
namespace {

constexpr char kUnmappable = '\0';

// Decodes one UTF-8 sequence at s[i]; advances i. Nothing for a byte that
// starts no well-formed sequence (overlong forms and surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return std::nullopt;
  }
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3Fu);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += len;
  return c;
}

// Characters a short name may not hold; bytes below 0x20 and 0x00 (no
// glyph) are refused before this.
bool IsForbiddenInName(char c) {
  switch (c) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
    case ' ': return true;
    default: return false;
  }
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// A character of an alias: spaces and dots are dropped before this.
char AliasChar(char c) {
  if (IsControl(c) || IsForbiddenInName(c)) return '_';
  return UpperAscii(c);
}

std::string Cleaned(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out += AliasChar(c);
  }
  return out;
}

std::string AliasOf(const AliasParts& parts, unsigned number) {
  std::string tail(1, '~');
  tail += std::to_string(number);
  if (tail.size() >= 8) return {};
  std::string alias = parts.base.substr(0, 8 - tail.size()) + tail;
  if (!parts.ext.empty()) alias += "." + parts.ext;
  return alias;
}

constexpr unsigned kMaxAliasNumber = 999999;

// Printable ASCII is its own code page 437 character: such a name (nearly
// every name) needs no conversion.
bool IsPrintableAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string_view Cp437View(std::string_view host_name, bool utf8, std::string& converted) {
  if (!utf8 || IsPrintableAscii(host_name)) return host_name;
  converted = HostNameToCp437(host_name, utf8);
  return converted;
}

}  // namespace

std::string HostNameToCp437(std::string_view host_name, bool utf8) {
  if (!utf8) return std::string(host_name);
  std::string out;
  out.reserve(host_name.size());
  std::size_t i = 0;
  while (i < host_name.size()) {
    std::optional<char32_t> c = DecodeUtf8(host_name, i);
    std::optional<std::uint8_t> b;
    if (c) b = UnicodeToCp437(*c);
    out += b ? static_cast<char>(*b) : kUnmappable;
  }
  return out;
}

std::string DosNameToHost(std::string_view dos_name, bool utf8) {
  if (!utf8) return std::string(dos_name);
  std::string out;
  for (char c : dos_name) {
    auto b = static_cast<std::uint8_t>(c);
    out += b < 0x80 ? std::string_view(&c, 1) : Cp437ToUtf8(b);
  }
  return out;
}

std::string ValidShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return {};
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return {};
  for (std::size_t k = 0; k < name.size(); ++k) {
    char c = name[k];
    if (k == dot) continue;
    if (c == '.' || IsControl(c) || IsForbiddenInName(c)) return {};
  }
  std::string out(name);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

AliasParts AliasPartsOf(std::string_view name) {
  // The extension follows the last dot, unless only dots and spaces come
  // before it (".profile" has none) or nothing comes after it.
  std::size_t last = name.rfind('.');
  bool has_ext =
      last != std::string_view::npos && last + 1 < name.size() && name.find_first_not_of(". ", 0) < last;
  AliasParts parts;
  if (has_ext) {
    parts.base = Cleaned(name.substr(0, last));
    parts.ext = Cleaned(name.substr(last + 1)).substr(0, 3);
  } else {
    parts.base = Cleaned(name);
  }
  if (parts.base.empty()) parts.base.assign(1, '_');
  return parts;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names, bool utf8) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  return AssignDosNames(views, utf8);
}

std::vector<std::string> AssignDosNames(const std::vector<std::string_view>& host_names, bool utf8,
                                        const std::vector<std::string_view>* short_names) {
  const std::size_t n = host_names.size();
  std::vector<std::string> dos(n);
  // Every DOS name given so far, by the index that holds it.
  NameTable taken(n);
  auto name_of = [&dos](std::uint32_t k) -> std::string_view { return dos[k]; };
  std::vector<std::uint32_t> need_alias;
  std::string converted;
  // Valid short names first. Most names are their own DOS name and need no
  // order at all; of two that give the same DOS name the first in byte
  // order keeps it, the other joins the names that need an alias.
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view host = host_names[i];
    auto index = static_cast<std::uint32_t>(i);
    if (host == "." || host == "..") {
      dos[i] = host;
      continue;
    }
    dos[i] = ValidShortName(Cp437View(host, utf8, converted));
    if (dos[i].empty() && short_names != nullptr && !(*short_names)[i].empty()) {
      dos[i] = ValidShortName(Cp437View((*short_names)[i], utf8, converted));
    }
    if (dos[i].empty()) {
      need_alias.push_back(index);
      continue;
    }
    std::uint32_t& holder = taken.Slot(dos[i], name_of);
    if (holder == NameTable::kNone) {
      holder = index;
    } else if (host < host_names[holder]) {
      dos[holder].clear();
      need_alias.push_back(holder);
      holder = index;
    } else {
      dos[i].clear();
      need_alias.push_back(index);
    }
  }
  // Then the aliases, numbered within each group of prefix and extension in
  // byte order, skipping numbers whose alias is already someone's name.
  std::sort(need_alias.begin(), need_alias.end(), [&](std::uint32_t a, std::uint32_t b) {
    return host_names[a] < host_names[b] || (host_names[a] == host_names[b] && a < b);
  });
  std::unordered_map<std::string, unsigned> next_number;
  next_number.reserve(need_alias.size());
  for (std::uint32_t i : need_alias) {
    AliasParts parts = AliasPartsOf(Cp437View(host_names[i], utf8, converted));
    unsigned& number = next_number[parts.base.substr(0, 6) + "." + parts.ext];
    if (number == 0) number = 1;
    while (number <= kMaxAliasNumber) {
      dos[i] = AliasOf(parts, number++);
      std::uint32_t& holder = taken.Slot(dos[i], name_of);
      if (holder == NameTable::kNone) {
        holder = i;
        break;
      }
      dos[i].clear();
    }
  }
  return dos;
}

}  // namespace lapscope
