#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "host/byte_sink.h"
#include "host/posix/signals.h"

namespace lapscope {

// Standard output as a buffered byte stream. A pipe that nobody reads, or a
// terminal that takes nothing more (a frozen connection), must not hold the
// program past a request to end it (signals given): into a pipe or a
// terminal the sink writes through a descriptor of its own that does not
// block (the same file opened again), waits for room while no Break is
// pending, and once one is, gives up what does not fit, then and from then
// on. The terminal's frames go out through it too.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd, const Signals* signals = nullptr);
  ~FdSink() override;
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;
  void Write(std::string_view bytes) override;
  void Flush() override;

 private:
  void WriteOut(std::string_view bytes);
  ssize_t WriteSome(std::string_view bytes) const;

  static constexpr std::size_t kCapacity = 64 * 1024;
  int fd_;
  const Signals* signals_;
  int own_ = -1;        // the pipe's own non-blocking descriptor, or -1
  bool paced_ = false;  // a pipe or terminal written without a descriptor of its own
  bool given_up_ = false;
  std::string buffer_;
};

}  // namespace lapscope
