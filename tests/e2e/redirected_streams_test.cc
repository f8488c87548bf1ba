// lapscope with both standard streams redirected: the screen becomes a CR LF
// byte stream, ClearScreen adds nothing to it, and a key wait at the end of
// the input ends the program on the spot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "e2e_fixture.h"
#include "expected_screens.h"
#include "host/testing/poll_until.h"

namespace lapscope_e2e {
namespace {

using RedirectedStreamsTest = LapscopeE2eTest;

const char* const kHelpKeywords[] = {"/?",    "help", "Help", "-?",    "-HELP",
                                     "/Help", "?",    "hElP", "/help", "-help"};

TEST_F(RedirectedStreamsTest, SyntaxScreenEndsAtKeyWaitWhenInputIsEmpty) {
  for (const char* keyword : kHelpKeywords) {
    for (bool dev_null : {true, false}) {
      SCOPED_TRACE(std::string("keyword ") + keyword + (dev_null ? ", stdin /dev/null" : ", stdin empty file"));
      RunResult run = dev_null ? RunLapscope({keyword}) : RunLapscope({keyword}, "");
      std::string notice = NoticeOf(run.stdout_bytes);
      EXPECT_FALSE(notice.empty());
      EXPECT_EQ(run.stdout_bytes, StreamBytes(SyntaxScreenLines(notice)));
      EXPECT_EQ(run.Describe(), "exit 0");
      EXPECT_EQ(run.stderr_bytes, "");
    }
  }
}

TEST_F(RedirectedStreamsTest, OneInputByteEndsKeyWaitAndFarewellFollows) {
  RunResult run = RunLapscope({"/?"}, "x");
  std::string notice = NoticeOf(run.stdout_bytes);
  EXPECT_FALSE(notice.empty());
  EXPECT_EQ(run.stdout_bytes, StreamBytes(Concat(SyntaxScreenLines(notice), FarewellLines())));
  EXPECT_EQ(run.Describe(), "exit 0");
}

TEST_F(RedirectedStreamsTest, NoticeIsOneLineThatFitsTheScreen) {
  std::string notice = NoticeOf(RunLapscope({"/?"}).stdout_bytes);
  EXPECT_FALSE(notice.empty());
  EXPECT_LE(notice.size(), 80u) << notice;
  EXPECT_EQ(notice.find_first_of(std::string("\r\n\t\0", 4)), std::string::npos) << notice;
}

// The help keywords match only exactly: one byte more and the argument is a
// file name, which here names no file.
TEST_F(RedirectedStreamsTest, NearMissOfHelpKeywordIsTakenAsFileName) {
  const char* const kNearMisses[] = {"/? ", "??", "HELPS", "/-?", "-h", "--help ", "---help"};
  for (const char* argument : kNearMisses) {
    SCOPED_TRACE(std::string("argument [") + argument + "]");
    RunResult run = RunLapscope({argument}, "x");
    EXPECT_EQ(run.stdout_bytes.find("Syntax:"), std::string::npos) << run.stdout_bytes;
    EXPECT_EQ(run.Describe(), "exit 0");
  }
}

// A reader that never reads: the output pipe fills while a long listing is
// written, and SIGTERM (a Break) still ends the run, in order and at once,
// instead of leaving it in a write that waits for ever.
TEST_F(RedirectedStreamsTest, APipeNobodyReadsDoesNotHoldOffABreak) {
  for (int i = 0; i < 6000; ++i) {
    std::ofstream(work_dir() / ("T" + std::to_string(10000 + i) + ".TRK")) << '\x05';
  }
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const std::string binary = LapscopeBinary().string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || chdir(work_dir().c_str()) != 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    char* const argv[] = {const_cast<char*>(binary.c_str()), const_cast<char*>("*.*"), nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(binary.c_str(), argv, envp);
    _exit(127);
  }
  close(out[1]);
  // The pipe is full: the run waits for room.
  EXPECT_TRUE(PollUntil([&] {
    int waiting = 0;
    return ioctl(out[0], FIONREAD, &waiting) == 0 && waiting >= 60000;
  }));
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = -1;
  const bool ended = PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(out[0]);
  ASSERT_TRUE(ended) << "the run still waits to write after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A reader that goes away does not stop the run: the rest of the output is
// lost, the check still ends in order and its record reaches the log.
TEST_F(RedirectedStreamsTest, AClosedOutputPipeDoesNotStopTheRun) {
  RunOptions options;
  options.working_dir = work_dir();
  // The reader of the output FIFO has gone before the key comes, so the
  // screen and the farewell both meet a closed pipe.
  const std::string script =
      "mkfifo key out || exit 1\n"
      "\"$0\" V105.TRK <key >out &\n"
      "exec 3>key 4<out\n"
      "exec 4<&-\n"
      "printf x >&3\n"
      "exec 3>&-\n"
      "wait $!\n"
      "echo \"status $?\"\n";
  RunResult run = RunRedirected({"/bin/sh", "-c", script, LapscopeBinary().string()}, options);
  EXPECT_EQ(run.stdout_bytes, "status 0\n") << run.Describe() << "\n" << run.stderr_bytes;
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: V105.TRK\r\nVersion: 1.05\r\n\r\n");
}

// Under a UTF-8 locale a name on the command line is read as the terminal
// shows it, so it finds the host file of that name.
TEST_F(RedirectedStreamsTest, ANonAsciiNameOnTheCommandLineFindsItsFile) {
  WriteWorkFile("\xc3\xa9t\xc3\xa9.trk", "\x05");
  RunOptions options;
  options.working_dir = work_dir();
  options.stdin_bytes = " ";
  options.set_env = {{"LC_ALL", "C.UTF-8"}};
  RunResult run = RunRedirected({LapscopeBinary().string(), "\xc3\xa9t\xc3\xa9.trk"}, options);
  EXPECT_NE(run.stdout_bytes.find("Current track file: \x82T\x82.TRK\r\n"), std::string::npos)
      << run.stdout_bytes;
  EXPECT_EQ(ReadWorkFile("RESULTS.TXT"), "Track: \x82T\x82.TRK\r\nVersion: 1.05\r\n\r\n");
}

}  // namespace
}  // namespace lapscope_e2e
