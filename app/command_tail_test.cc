#include "app/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace lapscope {
namespace {

struct TailCase {
  std::string raw;
  std::string tail;
};

TEST(CommandTail, Normalisation) {
  const TailCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"mytrack.trk", "MYTRACK.TRK"},
      {"  mytrack.trk", "MYTRACK.TRK"},
      {"mytrack.trk  ", "MYTRACK.TRK  "},
      {"\tname", "\tNAME"},
      {" \tname", "\tNAME"},
      {"ab\rcd", "AB"},
      {std::string("ab\0cd", 5), "AB"},
      {"\xe9t\xe9.trk", "\xe9T\xe9.TRK"},
      {"a-z{}~", "A-Z{}~"},
      {"/help", "/HELP"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseCommandTail(c.raw), c.tail) << "raw: " << c.raw;
}

TEST(CommandTail, ArgumentsAreJoinedBySingleSpaces) {
  const char* argv[] = {"lapscope", "my", "track.trk", "", "x"};
  EXPECT_EQ(JoinArguments(5, argv), "my track.trk  x");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(CommandTail, RunMode) {
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("")), RunMode::Interactive);
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("    ")), RunMode::Interactive);
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("\t")), RunMode::OneShot);
  EXPECT_EQ(RunModeOf(NormaliseCommandTail("quit")), RunMode::OneShot);
}

TEST(CommandTail, HelpKeywordsMatchInAnyCaseButNothingMore) {
  for (const char* typed : {"?", "help", "Help", "HELP", "-?", "-help", "/?", "/Help", "  /?"}) {
    EXPECT_TRUE(IsHelpKeyword(NormaliseCommandTail(typed))) << typed;
  }
  for (const char* typed : {"/? ", "help.", "--help", "/h", "", "\t?"}) {
    EXPECT_FALSE(IsHelpKeyword(NormaliseCommandTail(typed))) << typed;
  }
}

}  // namespace
}  // namespace lapscope
