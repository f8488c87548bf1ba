/*
 * Recognises the lone version argument, testing argc before argv[1] is read, and builds the reply.
 */
#include "app/version_request.h"

#include <string_view>

namespace lapscope {

bool IsVersionRequest(int argc, const char* const* argv) {
  return argc == 2 && std::string_view(argv[1]) == "--version";
}

std::string VersionLine() { return std::string("lapscope ") + LAPSCOPE_VERSION + "\n"; }

}  // namespace lapscope
