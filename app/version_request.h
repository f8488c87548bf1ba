#pragma once
// `lapscope --version`: the host's convention that comes before the command
// tail, so that packaging tools and users learn the version without a screen.

#include <string>

namespace lapscope {

// True for exactly one argument, "--version", spelt so: any other case or a
// second argument makes a command tail (a file name) as before.
bool IsVersionRequest(int argc, const char* const* argv);

// "lapscope", a space, the project's version and an LF.
std::string VersionLine();

}  // namespace lapscope
