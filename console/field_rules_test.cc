/*
 * Checks ApplyFieldRules against one table of lines that yield a value and one of lines that are
 * rejected.
 */
#include "console/field_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace lapscope {
namespace {

struct Accepted {
  std::string line;
  std::string value;
};

TEST(FieldRulesTest, Accepted) {
  // An empty or blank line is accepted with an empty value, which is not the same as nullopt. A
  // quote that is not the first character after the leading spaces is ordinary text.
  const std::vector<Accepted> rows = {
      {"   track.trk   ", "track.trk"},
      {"\"my, file\"", "my, file"},
      {"\"abc", "abc"},
      {"\"", ""},
      {"a\"b", "a\"b"},
      {"", ""},
      {"     ", ""},
      {"quit", "quit"},
      {"  \"  padded  \"   ", "  padded  "},
      {"\"unclosed, with comma  ", "unclosed, with comma  "},
      {"a b  c ", "a b  c"},
      {"\"\"", ""},
      {"\xE9t\xE9", "\xE9t\xE9"},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE("line [" + row.line + "]");
    std::optional<std::string> value = ApplyFieldRules(row.line);
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, row.value);
  }
}

TEST(FieldRulesTest, Rejected) {
  // In the last row the quote does not open the value, so it cannot shield the comma.
  const std::vector<std::string> rows = {
      "a,b", "a,", ",", "  ,", "\"x\" y", "\"x\"y", "\"x\",", "a\"b,c",
  };
  for (const std::string& line : rows) {
    SCOPED_TRACE("line [" + line + "]");
    EXPECT_FALSE(ApplyFieldRules(line).has_value());
  }
}

}  // namespace
}  // namespace lapscope
