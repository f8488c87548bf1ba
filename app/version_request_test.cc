/*
 * Checks the argument match against a table of near misses, and the reply line against a pattern.
 */
#include "app/version_request.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace lapscope {
namespace {

struct ArgvCase {
  std::vector<const char*> argv;
  bool version;
};

TEST(VersionRequest, OnlyTheOneArgumentSpeltSo) {
  const ArgvCase cases[] = {
      {{"lapscope", "--version"}, true},
      {{"lapscope"}, false},
      {{"lapscope", "--VERSION"}, false},
      {{"lapscope", "--Version"}, false},
      {{"lapscope", "--version", "x"}, false},
      {{"lapscope", "x", "--version"}, false},
      {{"lapscope", " --version"}, false},
      {{"lapscope", "--version "}, false},
      {{"lapscope", "-version"}, false},
      {{"lapscope", "-V"}, false},
      {{"lapscope", "-v"}, false},
      {{"lapscope", "--versio"}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The bar after each argument makes stray blanks visible in a failure message, as in
    // "lapscope|--version |".
    for (const char* arg : c.argv) shown += std::string(arg) + "|";
    EXPECT_EQ(IsVersionRequest(static_cast<int>(c.argv.size()), c.argv.data()), c.version) << shown;
  }
}

TEST(VersionRequest, LineIsTheNameAndAThreePartVersion) {
  // regex_match must cover the whole string, so a missing line feed or extra text fails, while any
  // three numbers pass and a new version needs no change here.
  EXPECT_TRUE(std::regex_match(VersionLine(), std::regex("lapscope [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << VersionLine();
}

}  // namespace
}  // namespace lapscope
