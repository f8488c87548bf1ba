#include "files/resolve_path.h"

#include <algorithm>

#include "errors/run_time_error.h"

namespace lapscope {
namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool IsForbidden(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return true;
    default: return false;
  }
}

// Builds the resolved text one typed character at a time. The component
// being typed is the tail of out_ after comp_start_.
class Resolver {
 public:
  explicit Resolver(std::string start) : out_(std::move(start)) { comp_start_ = out_.size(); }

  void Take(char c) {
    if (IsSeparator(c)) {
      if (EndComponent()) Append(c);
      comp_start_ = out_.size();
      ResetComponent();
      return;
    }
    if (IsForbidden(c)) RaiseError(ErrorCode::BadFileName);
    if (c == '.') {
      TakeDot();
      return;
    }
    if (only_dots_ && dots_ > 0) RaiseError(ErrorCode::BadFileName);  // ".TRK", "..X"
    only_dots_ = false;
    if (has_dot_) {
      if (ext_len_ == 3) return;  // extension characters after the third are dropped
      ++ext_len_;
    } else if (name_len_ == 8) {
      Append('.');
      has_dot_ = true;
      ext_len_ = 1;
    } else {
      ++name_len_;
    }
    Append(UpperAscii(c));
  }

  ResolvedPath Finish() {
    // A kept last component starts where it was begun; a dropped "." or ".."
    // leaves the one before it last, which is looked for.
    std::size_t last = comp_start_;
    if (!EndComponent()) {
      last = out_.size();
      while (last > 2 && !IsSeparator(out_[last - 1])) --last;
    }
    ResolvedPath result;
    result.wildcard = std::any_of(out_.begin() + static_cast<std::ptrdiff_t>(last), out_.end(), IsWildcard);
    result.text = std::move(out_);
    return result;
  }

 private:
  void TakeDot() {
    if (only_dots_) {
      if (++dots_ == 3) RaiseError(ErrorCode::BadFileName);
      Append('.');
      return;
    }
    if (has_dot_) RaiseError(ErrorCode::BadFileName);
    has_dot_ = true;
    Append('.');
  }

  // Drops "." and ".." (with the component before it); false when the
  // component was dropped, so that no separator follows it.
  bool EndComponent() {
    if (!only_dots_ || dots_ == 0) return true;
    out_.resize(comp_start_);
    if (dots_ == 2) {
      // out_ ends in the separator before "..": drop the component before it.
      std::size_t sep = comp_start_ - 1;
      if (sep <= 2) RaiseError(ErrorCode::BadFileName);  // ".." at the root
      std::size_t prev = sep;
      while (prev > 2 && !IsSeparator(out_[prev - 1])) --prev;
      out_.resize(prev);
    }
    return false;
  }

  void Append(char c) {
    if (out_.size() >= kMaxResolvedPath) RaiseError(ErrorCode::BadFileName);
    out_ += c;
  }

  void ResetComponent() {
    only_dots_ = true;
    dots_ = 0;
    has_dot_ = false;
    name_len_ = 0;
    ext_len_ = 0;
  }

  std::string out_;
  std::size_t comp_start_;
  bool only_dots_ = true;
  int dots_ = 0;
  bool has_dot_ = false;
  int name_len_ = 0;
  int ext_len_ = 0;
};

}  // namespace

ResolvedPath ResolvePath(std::string_view name, const CurrentDirectoryOf& current_directory,
                         char current_drive) {
  char drive = current_drive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = UpperAscii(name[0]);
    name.remove_prefix(2);
  }
  std::optional<std::string_view> dir;
  if (name.empty() || !IsSeparator(name.front())) {
    dir = current_directory(drive);
    if (!dir) RaiseError(ErrorCode::DeviceUnavailable);
  }
  std::string start;
  // The typed characters never take the text past kMaxResolvedPath: room
  // for all of it at once, so that it is never copied on the way.
  start.reserve(std::max(kMaxResolvedPath, 3 + (dir ? dir->size() : 0)));
  start += drive;
  start += ':';
  if (dir) {
    start += *dir;
    if (start.back() != '\\') start += '\\';
  }
  Resolver resolver(std::move(start));
  for (char c : name) resolver.Take(c);
  return resolver.Finish();
}

}  // namespace lapscope
