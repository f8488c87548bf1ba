#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "host/byte_sink.h"
#include "host/host_clock.h"
#include "host/key_source.h"

namespace lapscope {

// Standard input as a byte stream (a file or a pipe): every byte is the
// character key of that byte. Before each read of the stream, out (when
// given) is flushed: whoever feeds the stream may wait for that output first.
// At most a few kilobytes are read ahead; the rest waits in the pipe or the
// file.
class StreamKeys final : public KeySource {
 public:
  StreamKeys(int fd, HostClock& clock, ByteSink* out = nullptr) : fd_(fd), clock_(clock), out_(out) {}
  // A seekable stream (a file) is left right after the last byte taken as a
  // key, as head and the shell's read leave it: the next command that reads
  // it reads the rest.
  ~StreamKeys() override;
  StreamKeys(const StreamKeys&) = delete;
  StreamKeys& operator=(const StreamKeys&) = delete;
  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  // Drops what was read and not taken; what the stream still holds stays.
  // The bytes dropped were never taken: a file is left before them.
  void Discard() override {
    dropped_ += filled_ - taken_;
    taken_ = filled_;
  }
  bool Ended() override { return ended_ && taken_ == filled_; }

 private:
  static constexpr std::size_t kChunk = 4096;
  void Fill();
  int fd_;
  HostClock& clock_;
  ByteSink* out_;
  // Left uninitialised: a read fills what is used.
  std::unique_ptr<char[]> chunk_{new char[kChunk]};
  std::size_t filled_ = 0;
  std::size_t taken_ = 0;
  std::size_t dropped_ = 0;  // read, not taken, and no key taken since
  bool ended_ = false;
};

}  // namespace lapscope
