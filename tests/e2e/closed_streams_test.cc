// lapscope started with standard streams closed (`<&-`, `>&-`, `2>&-`), as
// a careless script or daemon starts it: each closed stream acts as if it
// were /dev/null, so the run ends as it would with an empty input, writes
// the same bytes and the same log, and never hangs on a descriptor of its
// own that took a stream's place.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace lapscope_e2e {
namespace {

struct ClosedCase {
  const char* name;
  std::vector<std::string> args;
  const char* input;     // standard input's bytes where it stays open
  const char* closed;    // the redirections under test
  const char* dev_null;  // the same streams on /dev/null
  bool records;          // the run checks V105.TRK and logs it
};

const std::string kRecord105 = "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n";

const ClosedCase kCases[] = {
    {"OneShotInputClosed", {"V105.TRK"}, "", "<&-", "</dev/null", true},
    {"OneShotOutputClosed", {"V105.TRK"}, "x", ">&-", ">/dev/null", true},
    {"OneShotErrorClosed", {"V105.TRK"}, "x", "2>&-", "2>/dev/null", true},
    {"OneShotAllClosed", {"V105.TRK"}, "", "<&- >&- 2>&-", "</dev/null >/dev/null 2>/dev/null", true},
    {"OneShotMissingFileInputClosed", {"NOSUCH.TRK"}, "", "<&-", "</dev/null", false},
    {"InteractiveInputClosed", {}, "", "<&-", "</dev/null", false},
    {"InteractiveOutputClosed", {}, "V105.TRK\rxquit\r", ">&-", ">/dev/null", true},
    {"InteractiveAllClosed", {}, "", "<&- >&- 2>&-", "</dev/null >/dev/null 2>/dev/null", false},
    {"VersionInputClosed", {"--version"}, "", "<&-", "</dev/null", false},
    {"VersionAllClosed", {"--version"}, "", "<&- >&- 2>&-", "</dev/null >/dev/null 2>/dev/null", false},
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

// The free space of the disk changes between two runs.
std::string MaskFreeBytes(const std::string& stream) {
  static const std::regex kFree("\r\n [0-9]+ Bytes free\r\n");
  return std::regex_replace(stream, kFree, "\r\n N Bytes free\r\n");
}

class ClosedStreamsTest : public LapscopeE2eTest, public ::testing::WithParamInterface<ClosedCase> {
 protected:
  struct Outcome {
    RunResult run;
    std::string log;
  };

  // The program run by a shell that applies the redirections, with a fresh
  // log each time.
  Outcome RunWith(const ClosedCase& c, const char* redirections) {
    std::filesystem::remove(work_dir() / "RESULTS.TXT");
    RunOptions options;
    options.working_dir = work_dir();
    options.stdin_bytes = c.input;
    std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + redirections,
                                     LapscopeBinary().string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome outcome{RunRedirected(argv, options), ReadWorkFile("RESULTS.TXT")};
    outcome.run.stdout_bytes = MaskFreeBytes(outcome.run.stdout_bytes);
    return outcome;
  }
};

TEST_P(ClosedStreamsTest, AClosedStreamActsAsDevNull) {
  const ClosedCase& c = GetParam();
  const Outcome expected = RunWith(c, c.dev_null);
  ASSERT_EQ(expected.run.Describe(), "exit 0") << expected.run.stderr_bytes;
  const Outcome closed = RunWith(c, c.closed);
  EXPECT_EQ(closed.run.Describe(), "exit 0") << closed.run.stderr_bytes;
  EXPECT_EQ(closed.run.stdout_bytes, expected.run.stdout_bytes);
  EXPECT_EQ(closed.run.stderr_bytes, expected.run.stderr_bytes);
  EXPECT_EQ(closed.log, expected.log);
  EXPECT_EQ(closed.log, c.records ? kRecord105 : "");
}

std::string CaseName(const ::testing::TestParamInfo<ClosedCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreamsTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace lapscope_e2e
