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

struct ExactCase {
  const char* pattern;
  bool exact;
  const char* name;  // the one DOS name an exact pattern matches
};

TEST(WildcardTest, ExactPatterns) {
  const ExactCase cases[] = {
      {"TRACK1.TRK", true, "TRACK1.TRK"},
      {"TRACK1", true, "TRACK1"},
      {"TRACK1.", true, "TRACK1"},  // an empty extension is none
      {"SPRINT~1", true, "SPRINT~1"},
      {"A.B", true, "A.B"},
      {"T1 .TRK", true, "T1.TRK"},  // a space pads the field as the end does
      {"*.TRK", false, ""},
      {"TRACK?.TRK", false, ""},
      {"TRACK1.*", false, ""},
      {"*", false, ""},
  };
  for (const ExactCase& c : cases) {
    ShortPattern p(c.pattern);
    EXPECT_EQ(p.Exact(), c.exact) << c.pattern;
    if (c.exact) {
      EXPECT_EQ(p.ExactName(), c.name) << c.pattern;
    }
  }
}

// The lookup by ExactName stands in for a pass with Matches: over these
// names the two must find the same entries.
TEST(WildcardTest, AnExactPatternMatchesOnlyItsExactName) {
  const char* names[] = {"TRACK1.TRK", "TRACK1",   "TRACK10.TRK",  "T1.TRK", "T1",
                         "A.B",        "SPRINT~1", "ABCDEFGH.IJK", ".",      ".."};
  const char* patterns[] = {"TRACK1.TRK", "TRACK1",   "TRACK1.",      "T1 .TRK", "T1",
                            "A.B",        "SPRINT~1", "ABCDEFGH.IJK", "X",       "A B"};
  for (const char* pattern : patterns) {
    ShortPattern p(pattern);
    ASSERT_TRUE(p.Exact()) << pattern;
    for (const char* name : names) {
      EXPECT_EQ(p.Matches(name), p.ExactName() == name) << pattern << " against " << name;
    }
  }
}

}  // namespace
}  // namespace lapscope
