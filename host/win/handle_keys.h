#pragma once
// Standard input on the Stream route as keys: every byte a character key,
// one at a time, in order. A pipe is read by a thread of the program's own
// into a small bounded buffer (a pipe cannot be waited on); a file is read
// as the keys are taken, and left right after the last byte taken, so that
// the next command reads the rest. No handle: an empty stream. Before the
// keys of each new read are taken, out (when given) is flushed: whoever
// feeds the stream may wait for that output first.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "host/byte_sink.h"
#include "host/key_source.h"
#include "host/win/win_clock.h"

namespace lapscope {

class HandleKeys final : public KeySource {
 public:
  HandleKeys(HANDLE handle, WinClock& clock, ByteSink* out = nullptr);
  ~HandleKeys() override;
  HandleKeys(const HandleKeys&) = delete;
  HandleKeys& operator=(const HandleKeys&) = delete;

  std::optional<PcKey> TakeKey() override;
  void Wait() override;
  void Discard() override {}
  bool Ended() override;

  // Leaves a file right after the last byte taken.
  void GiveBack();

 private:
  struct Pipe;
  void ReadFile();

  HANDLE handle_;
  WinClock& clock_;
  ByteSink* out_;
  bool is_file_ = false;
  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool given_back_ = false;
  std::shared_ptr<Pipe> pipe_;
};

}  // namespace lapscope
