#pragma once
// A directory of a test's own (ScopedTempDir) that is the process's working
// directory while it lives: the tests of what names mean from the working
// directory, as the shell's user gives them, stand in it. The working
// directory before is taken back at the end.

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/testing/scoped_temp_dir.h"

namespace lapscope::testing {

class ScopedWorkingDir {
 public:
  ScopedWorkingDir(const std::string& prefix, const std::filesystem::path& parent) : temp_(prefix, parent) {
    if (temp_.path().empty()) return;
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(temp_.path());
  }
  ~ScopedWorkingDir() {
    std::error_code ignored;
    if (!saved_.empty()) std::filesystem::current_path(saved_, ignored);
  }
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return temp_.path(); }

 private:
  ScopedTempDir temp_;
  std::filesystem::path saved_;
};

// The DOS form of a directory right below /tmp whose name is a valid short
// name (as ScopedTempDir's are, for a short prefix): C:\TMP\ and the name in
// upper case.
inline std::string DosFormBelowTmp(const std::filesystem::path& dir) {
  std::string form = "C:\\TMP\\" + dir.filename().string();
  for (char& c : form) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return form;
}

}  // namespace lapscope::testing
