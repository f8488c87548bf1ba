#pragma once
// Standard output on the Stream route as a Windows handle (a file, a pipe,
// NUL): the bytes as they are, buffered, failures ignored. No handle (a
// missing standard handle): the bytes go nowhere.

#include <windows.h>

#include <string>
#include <string_view>

#include "host/byte_sink.h"

namespace lapscope {

class HandleSink final : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle) : handle_(handle) {}
  ~HandleSink() override { Flush(); }
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

  void Write(std::string_view bytes) override;
  void Flush() override;

 private:
  HANDLE handle_;
  std::string buffer_;
};

}  // namespace lapscope
