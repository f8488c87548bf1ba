#pragma once
// The one way bytes go out to a descriptor whole.

#include <string_view>

namespace lapscope {

// Writes all of bytes, retrying EINTR and a full non-blocking descriptor;
// gives up silently on any other failure or a write of nothing.
void WriteAll(int fd, std::string_view bytes);

}  // namespace lapscope
