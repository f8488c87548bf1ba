#pragma once
// A directory of a test's own: made by mkdtemp, so that no other test, run
// at the same time or left over from before, can have it, and removed with
// everything in it when the test is done. The tests of every layer that need
// real files use it.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lapscope::testing {

class ScopedTempDir {
 public:
  // In parent (the system's temporary directory by default), named prefix
  // and six letters or digits: a prefix of two characters gives a name that
  // is a valid short name.
  explicit ScopedTempDir(const std::string& prefix,
                         const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string name = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lapscope::testing
