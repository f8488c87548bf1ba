// A command line longer than the PC's command tail: the name is cut to 126
// bytes, so its record is no larger than any other, and records that other
// runs append while the check waits for its key stay whole.
#include <gtest/gtest.h>

#include <string>

#include "e2e_fixture.h"

namespace lapscope_e2e {
namespace {

using LongCommandLineTest = LapscopeE2eTest;

const std::string kRecord102 = "Track: V102.TRK\r\nVersion: 1.02\r\n\r\n";

// The long check waits for a key that a FIFO holds back while two other
// runs append their records; then the key comes.
TEST_F(LongCommandLineTest, RecordsOfRunsDuringTheKeyWaitStayWhole) {
  const std::string long_name = "V105.TRK" + std::string(600, 'L');
  const std::string script =
      "mkfifo key || exit 1\n"
      "\"$0\" \"$1\" <key >long.out &\n"
      "exec 3>key\n"
      "until grep -q 'Press any key to exit' long.out; do sleep 0.01; done\n"
      "\"$0\" V102.TRK </dev/null >/dev/null\n"
      "\"$0\" V102.TRK </dev/null >/dev/null\n"
      "printf x >&3\n"
      "exec 3>&-\n"
      "wait $!\n"
      "echo \"status $?\"\n";
  RunOptions options;
  options.working_dir = work_dir();
  RunResult run = RunRedirected({"/bin/sh", "-c", script, LapscopeBinary().string(), long_name}, options);
  ASSERT_EQ(run.stdout_bytes, "status 0\n") << run.Describe() << "\n" << run.stderr_bytes;

  const std::string shown = "V105.TRK" + std::string(118, 'L');
  // Too long to follow "Current track file: " on its row, the name has one
  // of its own.
  EXPECT_NE(ReadWorkFile("long.out").find("\r\n" + shown + "\r\n"), std::string::npos) << ReadWorkFile("long.out");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"),
            kRecord102 + kRecord102 + "Track: " + shown + "\r\nVersion: 1.05\r\n\r\n");
}

}  // namespace
}  // namespace lapscope_e2e
