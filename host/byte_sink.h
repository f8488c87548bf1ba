#pragma once
// Standard output as a byte stream (the Stream output route, and the reports
// that go straight to standard output).

#include <string_view>

namespace lapscope {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Adds bytes to the stream. Failures and short writes are ignored: the bytes
  // are lost and the run goes on. May buffer; Flush() hands everything over.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
};

}  // namespace lapscope
