// Another user below a folder of mode 711 may search it but not list it:
// the DOS names on the way are still known where a stat of each spelling
// tells them, so that ..\SUB\V.TRK works where the shell's ../sub/V.TRK does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_fixture.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope_e2e {
namespace {

namespace fs = std::filesystem;

using UnlistableFolderTest = LapscopeE2eTest;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

TEST_F(UnlistableFolderTest, ANameBelowAFolderThatMayNotBeListedIsFound) {
  if (geteuid() != 0 || !fs::exists(kSetpriv))
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  // Below /tmp rather than $TMPDIR, whatever the caller's: the way down
  // must be open to the other user, and short enough that C: is not rooted
  // on the way (a DOS current directory holds at most 64 characters). Every
  // mode is set, so that the caller's umask does not count.
  lapscope::testing::ScopedTempDir temp("us", "/tmp");
  ASSERT_FALSE(temp.path().empty());
  fs::permissions(temp.path(), fs::perms(0755));
  const fs::path sealed = temp.path() / "sealed";
  fs::create_directories(sealed / "work");
  fs::create_directories(sealed / "sub");
  std::ofstream(sealed / "sub" / "V.TRK") << '\x05';
  fs::permissions(sealed, fs::perms(0711));
  fs::permissions(sealed / "work", fs::perms(0777));
  fs::permissions(sealed / "sub", fs::perms(0755));
  fs::permissions(sealed / "sub" / "V.TRK", fs::perms(0644));
  RunOptions options;
  options.stdin_bytes = "x";
  options.working_dir = sealed / "work";
  RunResult run = RunRedirected({kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                                 LapscopeBinary().string(), "..\\SUB\\V.TRK"},
                                options);
  if (run.stdout_bytes.empty()) GTEST_SKIP() << "the other user cannot run the build: " << run.stderr_bytes;
  const std::string first = run.stdout_bytes.substr(0, run.stdout_bytes.find('\r'));
  EXPECT_EQ(first.substr(first.size() < 12 ? 0 : first.size() - 12), "\\SEALED\\WORK") << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find("\r\nV       .TRK      \r\n"), std::string::npos) << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find("This appears to be a Sprintava version 1.05 track file."), std::string::npos)
      << run.stdout_bytes;
}

}  // namespace
}  // namespace lapscope_e2e
