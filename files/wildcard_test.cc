#include "files/wildcard.h"

#include <gtest/gtest.h>

namespace lapscope {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardTest, Table) {
  const MatchCase cases[] = {
      {"*.*", "TRACK1.TRK", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.TRK", "TRACK1.TRK", true},
      {"*.TRK", "TRACK1.TXT", false},
      {"*.TRK", "..", false},
      {"*", "README", true},
      {"*", "TRACK1.TRK", false},  // "*" leaves the extension blank
      {"*.", "README", true},
      {"TRACK?.TRK", "TRACK1.TRK", true},
      {"TRACK?.TRK", "TRACK.TRK", true},  // "?" matches the end of the field
      {"TRACK?.TRK", "TRACK12.TRK", false},
      {"T*X.TRK", "TRACK1.TRK", true},  // after "*" the field is all "?"
      {"????????.???", "ABCDEFGH.IJK", true},
      {"A?.T", "A.T", true},
      {"A?.T", "AB.TRK", false},
      {"TRACK1.TRK", "TRACK1.TRK", true},
      {"TRACK1.TRK", "TRACK10.TRK", false},
      {"TRACK1", "TRACK1", true},
      {"TRACK1", "TRACK1.TRK", false},
      {"*.T*", "A.TXT", true},
      {"*.T*", "A", false},
      {"TRACKS", "TRACKS", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
  }
}

}  // namespace
}  // namespace lapscope
