/*
 * Gathers output in buffer_ and writes it out once 64 KiB or more wait, or when Flush is called.
 */
#include "host/win/handle_sink.h"

#include <algorithm>

namespace lapscope {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

void HandleSink::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void HandleSink::Flush() {
  std::size_t at = 0;
  while (handle_ != nullptr && at < buffer_.size()) {
    DWORD put = 0;
    const auto len = static_cast<DWORD>(std::min<std::size_t>(buffer_.size() - at, 1u << 20));
    // A failed or empty write ends the loop, and the clear below drops the rest.
    if (!WriteFile(handle_, buffer_.data() + at, len, &put, nullptr) || put == 0) break;
    at += put;
  }
  buffer_.clear();
}

}  // namespace lapscope
