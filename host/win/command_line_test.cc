#include "host/win/command_line.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lapscope
