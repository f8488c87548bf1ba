#pragma once
// A hash table of indices whose names are held elsewhere (in the entries of
// a directory), for lookups by name without a heap node per entry. Its size
// is fixed when it is made: it holds at most the count it was made for.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lapscope {

class NameTable {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  NameTable() : NameTable(0) {}
  explicit NameTable(std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;  // at most half full: short probes
    slots_.assign(size, kNone);
  }

  // The slot of name: the index stored under it, or kNone, which the caller
  // may overwrite with the index of an entry of that name. name_of(index)
  // gives the name of a stored index. Never more names than the count.
  template <class NameOf>
  std::uint32_t& Slot(std::string_view name, const NameOf& name_of) {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t k = std::hash<std::string_view>{}(name)&mask;; k = (k + 1) & mask) {
      std::uint32_t& slot = slots_[k];
      if (slot == kNone || name_of(slot) == name) return slot;
    }
  }

  template <class NameOf>
  std::uint32_t Find(std::string_view name, const NameOf& name_of) const {
    if (slots_.empty()) return kNone;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t k = std::hash<std::string_view>{}(name)&mask;; k = (k + 1) & mask) {
      std::uint32_t slot = slots_[k];
      if (slot == kNone || name_of(slot) == name) return slot;
    }
  }

 private:
  std::vector<std::uint32_t> slots_;
};

}  // namespace lapscope
