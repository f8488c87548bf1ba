#pragma once
// The numbered channels of the file layer: 1 to 255, each free or holding
// the record of an open file.

#include <array>
#include <memory>

#include "files/channels.h"

namespace lapscope {

class ChannelTable {
 public:
  static constexpr int kMaxChannel = 255;
  static bool InRange(int number) { return number >= 1 && number <= kMaxChannel; }

  // The record of the open channel; nothing for a free one or a number out
  // of range.
  FileChannel* Find(int number) const { return InRange(number) ? open_[Slot(number)].get() : nullptr; }
  // The open channel of the lowest number that pred holds; nothing for none.
  template <class Pred>
  const FileChannel* FindOpen(const Pred& pred) const {
    for (int n = 1; n <= kMaxChannel; ++n) {
      if (const FileChannel* c = open_[Slot(n)].get(); c != nullptr && pred(*c)) return c;
    }
    return nullptr;
  }
  // The lowest number of an open channel; 0 when none is open.
  int FirstOpen() const {
    for (int n = 1; n <= kMaxChannel; ++n) {
      if (open_[Slot(n)] != nullptr) return n;
    }
    return 0;
  }
  // Opens the record's channel, which is free.
  void Put(std::unique_ptr<FileChannel> record) {
    const int n = record->number;
    open_[Slot(n)] = std::move(record);
  }
  // Frees the open channel and gives its record.
  std::unique_ptr<FileChannel> Take(int number) { return std::move(open_[Slot(number)]); }

 private:
  static std::size_t Slot(int number) { return static_cast<std::size_t>(number); }

  std::array<std::unique_ptr<FileChannel>, kMaxChannel + 1> open_;
};

}  // namespace lapscope
