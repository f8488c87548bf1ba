// The arguments of a command tail, as a C program on Windows gets them:
// the cases of the C runtime's documented rules, and names as a Windows
// user types them (a quoted long name, a folder with backslashes, a name
// outside ASCII in UTF-8).
#include "host/win/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lapscope {
namespace {

struct SplitCase {
  const char* tail;
  std::vector<std::string> arguments;
};

TEST(CommandLineArgumentsTest, SplitsAsTheCRuntimeDoes) {
  const SplitCase kCases[] = {
      {"", {}},
      {"   \t ", {}},
      {"V105.TRK", {"V105.TRK"}},
      {"A.TRK  B.TRK\tC.TRK ", {"A.TRK", "B.TRK", "C.TRK"}},
      {"\"A long name.trk\"", {"A long name.trk"}},
      {"\"C:\\Tracks\\My track.trk\"", {"C:\\Tracks\\My track.trk"}},
      {"\"sub\\long name.trk\"", {"sub\\long name.trk"}},
      {"sub\\\"long name.trk\"", {"sub\"long", "name.trk"}},
      {"C:\\Tracks\\ D:long.trk", {"C:\\Tracks\\", "D:long.trk"}},
      {"\"\"", {""}},
      {"\"\" X", {"", "X"}},
      {"a\"b c\"d", {"ab cd"}},
      // Backslashes before a quote: each two one, an odd one the quote's.
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"a\\\\\\b", {"a\\\\\\b"}},
      {"\\\"x\\\"", {"\"x\""}},
      // Inside quotes two quotes are one, and the stretch goes on.
      {"\"a\"\"b c\"", {"a\"b c"}},
      // An open quote runs to the end.
      {"\"open to the end", {"open to the end"}},
      {"tail\\", {"tail\\"}},
      {"\"Caf\xc3\xa9 \xc3\xa9t\xc3\xa9.trk\"", {"Caf\xc3\xa9 \xc3\xa9t\xc3\xa9.trk"}},
  };
  for (const SplitCase& c : kCases) {
    EXPECT_EQ(CommandLineArguments(c.tail), c.arguments) << c.tail;
  }
}

}  // namespace
}  // namespace lapscope
