#pragma once
// What a channel is opened for, and what a wait for another program's lock
// does besides waiting: the words that the file layer's façade and its
// channels share.

#include <functional>

namespace lapscope {

enum class OpenMode { ByteRead, TextAppend };

// What a wait for another program's lock does besides waiting: show before
// its first sleep, check before every sleep.
struct LockWaitHooks {
  std::function<void()> show;
  std::function<void()> check;
};

}  // namespace lapscope
