// The command line as Windows keeps it: the tail after the program's name
// by the rule of cmd.exe, and the arguments of a tail as a C program on
// Windows gets them (the cases of the C runtime's documented rules, and
// names as a Windows user types them: a quoted long name, a folder with
// backslashes, a name outside ASCII in UTF-8).
#include "host/win/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lapscope {
namespace {

struct TailCase {
  const char* name;
  const wchar_t* line;
  const wchar_t* tail;
};

const TailCase kCases[] = {
    {"empty", L"", L""},
    {"the name alone", L"lapscope.exe", L""},
    {"a plain name", L"lapscope.exe TRACK.TRK", L"TRACK.TRK"},
    {"a tab ends the name", L"lapscope\tTRACK.TRK", L"TRACK.TRK"},
    {"the blanks after the name skipped, the last kept", L"lapscope  \t TRACK.TRK  ", L"TRACK.TRK  "},
    {"a quoted name with a space", L"\"C:\\My Games\\lapscope.exe\" A.TRK", L"A.TRK"},
    {"a quoted name without its closing quote", L"\"C:\\My Games\\lapscope.exe A.TRK", L""},
    {"a quote right after the closing one", L"\"lapscope\"\"A.TRK\"", L"\"A.TRK\""},
    {"a quote inside an unquoted name", L"lap\"scope x\" A.TRK", L"x\" A.TRK"},
    {"quotes and spaces of the tail as typed", L"lapscope \"A B\"   /?", L"\"A B\"   /?"},
    {"a line that starts with a blank: no name", L" A.TRK", L"A.TRK"},
    {"a character past the BMP", L"lapscope \U0001F600.TRK", L"\U0001F600.TRK"},
};

TEST(CommandLineTest, TheTailFollowsTheProgramsNameByTheRuleOfCmd) {
  for (const TailCase& c : kCases) EXPECT_EQ(TailOfCommandLine(c.line), std::wstring_view(c.tail)) << c.name;
}

TEST(CommandLineTest, TheTailIsASuffixOfTheLine) {
  const std::wstring line = L"\"lapscope\"  A.TRK";
  const std::wstring_view tail = TailOfCommandLine(line);
  EXPECT_EQ(tail.data() + tail.size(), line.data() + line.size());
}

struct SplitCase {
  const char* tail;
  std::vector<std::string> arguments;
};

TEST(CommandLineArgumentsTest, SplitsAsTheCRuntimeDoes) {
  const SplitCase kSplits[] = {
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
  for (const SplitCase& c : kSplits) {
    EXPECT_EQ(CommandLineArguments(c.tail), c.arguments) << c.tail;
  }
}

}  // namespace
}  // namespace lapscope
