#include "host/testing/proc_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

namespace lapscope::testing {
namespace {

// A child that waits until it is killed.
pid_t StartChild() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (;;) ::pause();
  }
  return pid;
}

void EndChild(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(ProcFileTest, ALiveProcessIsItsText) {
  const pid_t pid = StartChild();
  ASSERT_GT(pid, 0);
  const std::string stat = ReadProcFile(pid, "stat");
  EndChild(pid);
  EXPECT_EQ(stat.rfind(std::to_string(pid) + " (", 0), 0u) << stat;
}

TEST(ProcFileTest, AGoneProcessIsNoText) {
  const pid_t pid = StartChild();
  ASSERT_GT(pid, 0);
  EndChild(pid);
  EXPECT_EQ(ReadProcFile(pid, "stat"), "");
}

// Gone between the open and the read: the read fails (ESRCH), and that is
// no text either, not an error out of the test.
TEST(ProcFileTest, AProcessGoneAfterTheOpenIsNoText) {
  const pid_t pid = StartChild();
  ASSERT_GT(pid, 0);
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EndChild(pid);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadToEndAndClose(fd), "");
}

}  // namespace
}  // namespace lapscope::testing
