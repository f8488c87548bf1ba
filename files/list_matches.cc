// The directory search: the current directory line, a cell for every match
// in the order the directory yields them, and the free bytes.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/run_time_error.h"
#include "files/file_layer_impl.h"
#include "files/wildcard.h"

namespace lapscope {
namespace {

constexpr std::size_t kCellWidth = 18;

using Cell = std::array<char, kCellWidth>;

Cell CellOf(const DirEntry& entry, bool directory) {
  Cell cell;
  cell.fill(' ');
  std::string_view name = entry.dos_name;
  if (entry.dot_entry) {
    name.copy(cell.data() + 8, 4);
  } else {
    std::size_t dot = name.find('.');
    name.substr(0, dot).copy(cell.data(), 8);
    if (dot != std::string_view::npos) name.substr(dot).copy(cell.data() + 8, 4);
  }
  if (directory) std::string_view("<DIR> ").copy(cell.data() + 12, 6);
  return cell;
}

// " 1234 Bytes free", built in place: the line of every listing.
class FreeBytesLine {
 public:
  explicit FreeBytesLine(std::uint64_t free_bytes) {
    text_[0] = ' ';
    char* end = std::to_chars(text_.data() + 1, text_.data() + 1 + kDigits, free_bytes).ptr;
    end = std::copy(kTail.begin(), kTail.end(), end);
    size_ = static_cast<std::size_t>(end - text_.data());
  }
  std::string_view Text() const { return std::string_view(text_.data(), size_); }

 private:
  static constexpr std::size_t kDigits = 20;  // the most a 64-bit count takes
  static constexpr std::string_view kTail = " Bytes free";
  std::array<char, 1 + kDigits + kTail.size()> text_;
  std::size_t size_;
};

// A listing looks at an entry's status, never opens it: a FIFO must not block.
bool IsDirectory(HostFiles& host, int dir, const DirEntry& entry) {
  if (entry.type != HostFileType::Unknown) return entry.type == HostFileType::Directory;
  HostStat st;
  if (!host.StatAt(dir, entry.host_name, st).ok()) return false;
  return st.type == HostFileType::Directory;
}

}  // namespace

void FileLayer::ListMatches(std::string_view pattern) {
  Impl& s = *impl_;
  ResolvedPath resolved = s.drive.Resolve(pattern);
  Drive& drive = s.DriveOf(resolved.text);
  const std::optional<std::string>& current = drive.CurrentDirectory();
  if (!current) RaiseError(ErrorCode::DeviceUnavailable);
  s.out.PrintText(std::string_view(resolved.text).substr(0, 2));
  s.out.PrintLine(*current);

  std::string path = std::move(resolved.text);
  if (IsSeparator(path.back())) path += "*.*";
  Drive::Parent parent = drive.OpenParent(path);
  if (!parent.status.ok() || parent.missing) RaiseError(ErrorCode::FileNotFound);
  bool any = false;
  auto list = [&](const DirEntry& entry) {
    if (entry.hidden != HiddenBy::None || entry.dos_name.empty()) return;
    if (entry.dot_entry && parent.is_root) return;
    any = true;
    // Only a directory with no mark but its own is shown as one.
    Cell cell = CellOf(entry, !entry.marked && IsDirectory(s.host, parent.fd(), entry));
    s.out.PrintText(std::string_view(cell.data(), cell.size()));
    if (s.out.Column() - 1 + static_cast<int>(kCellWidth) >= s.out.Width()) s.out.PrintLine("");
  };
  ShortPattern wanted(parent.last);
  std::string exact = wanted.Exact() ? wanted.ExactName() : std::string();
  // Without a wildcard only the entry of that DOS name can match: one
  // lookup, so that a check does not cost a pass over a large directory.
  // "." and ".." are no DOS names of the index and take the pass.
  if (wanted.Exact() && exact.find_first_not_of('.') != std::string::npos) {
    DirIndexCache::Found found;
    if (!parent.names->Find(parent.fd(), exact, found).ok()) RaiseError(ErrorCode::FileNotFound);
    if (found.found) {
      DirEntry entry;
      entry.host_name = std::move(found.host_name);
      entry.dos_name = exact;
      entry.type = found.type;
      entry.hidden = found.hidden;
      entry.marked = found.marked;
      list(entry);
    }
  } else {
    const DirIndex* index = nullptr;
    if (!parent.names->Get(parent.fd(), index).ok()) RaiseError(ErrorCode::FileNotFound);
    for (const DirEntry& entry : index->entries()) {
      if (wanted.Matches(entry.dos_name)) list(entry);
    }
  }
  if (!any) RaiseError(ErrorCode::FileNotFound);
  s.out.PrintLine("");

  std::uint64_t free_bytes = 0;
  s.host.FreeBytes(parent.fd(), free_bytes);
  s.out.PrintLine(FreeBytesLine(free_bytes).Text());
}

}  // namespace lapscope
