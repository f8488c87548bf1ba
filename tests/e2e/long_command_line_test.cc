// A command line longer than the PC's command tail: the name is cut to 126
// bytes, so its record is no larger than any other, and records that other
// runs append while the check waits for its key stay whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "e2e_fixture.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

using LongCommandLineTest = LapscopeE2eTest;

const std::string kRecord102 = "Track: V102.TRK\r\nVersion: 1.02\r\n\r\n";

// The long check waits for a key that a FIFO holds back while two other
// runs append their records; then the key comes.
TEST_F(LongCommandLineTest, RecordsOfRunsDuringTheKeyWaitStayWhole) {
  const std::string long_name = "V105.TRK" + std::string(600, 'L');
  const std::filesystem::path key = work_dir() / "key";
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  RunOptions options;
  options.working_dir = work_dir();
  RunResult long_run;
  std::thread long_check([&] {
    long_run = RunRedirected(
        {"/bin/sh", "-c", "exec \"$0\" \"$1\" <key >long.out", LapscopeBinary().string(), long_name}, options);
  });
  const int writer = OpenFifoWhenRead(key);
  const bool waits = writer >= 0 && PollUntil([&] {
                       return ReadWorkFile("long.out").find("Press any key to exit") != std::string::npos;
                     });
  RunResult others[2];
  if (waits) {
    for (RunResult& run : others) run = RunLapscope({"V102.TRK"});
  }
  if (writer >= 0) {
    EXPECT_EQ(::write(writer, "x", 1), 1);
    ::close(writer);
  }
  long_check.join();
  ASSERT_GE(writer, 0) << long_run.Describe() << "\n" << long_run.stderr_bytes;
  ASSERT_TRUE(waits) << ReadWorkFile("long.out");
  for (const RunResult& run : others) EXPECT_EQ(run.Describe(), "exit 0") << run.stderr_bytes;
  ASSERT_EQ(long_run.Describe(), "exit 0") << long_run.stderr_bytes;

  const std::string shown = "V105.TRK" + std::string(118, 'L');
  // Too long to follow "Current track file: " on its row, the name has one
  // of its own.
  EXPECT_NE(ReadWorkFile("long.out").find("\r\n" + shown + "\r\n"), std::string::npos)
      << ReadWorkFile("long.out");
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"),
            kRecord102 + kRecord102 + "Track: " + shown + "\r\nVersion: 1.05\r\n\r\n");
}

}  // namespace
}  // namespace lapscope_e2e
