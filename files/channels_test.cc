// The write-out of a TextAppend channel against real files, with another
// program acting on the log between two write-outs of one channel.

#include "files/channels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host/posix/posix_files.h"
#include "host/testing/fake_clock.h"
#include "host/testing/faulty_files.h"
#include "host/testing/posix_test_support.h"
#include "host/testing/scoped_temp_dir.h"

namespace lapscope {
namespace {

namespace fs = std::filesystem;

using testing::AppendFile;
using testing::ReadFile;
using testing::WriteFile;

// What another program does to the log meanwhile.
struct Meanwhile {
  enum Kind { Nothing, Append, Truncate } kind = Nothing;
  std::string bytes;          // appended
  std::uintmax_t length = 0;  // truncated to
};

struct SpanCase {
  const char* what;
  std::string before;   // the log at the open
  std::string first;    // the first write-out
  Meanwhile meanwhile;  // between the two
  std::string second;   // the second write-out
  std::string after;    // the log at the end
};

class WriteOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(posix_.OpenDir(dir_.string(), dir_fd_), HostFailure::None);
  }
  void TearDown() override { posix_.Close(dir_fd_); }

  // A channel on the log as the open leaves it.
  FileChannel OpenLog(std::string_view before) {
    WriteFile(Log(), before);
    FileChannel c;
    c.number = 2;
    c.mode = OpenMode::TextAppend;
    EXPECT_EQ(posix_.OpenAt(dir_fd_, "RESULTS.TXT", HostAccess::ReadWrite, c.fd), HostFailure::None);
    EXPECT_EQ(posix_.SetBlocking(c.fd), HostFailure::None);
    c.write_position = AppendPosition(posix_, c.fd, static_cast<std::int64_t>(before.size()));
    return c;
  }
  static void Fill(FileChannel& c, std::string_view bytes) {
    ASSERT_LE(bytes.size(), kChannelBuffer);
    std::copy(bytes.begin(), bytes.end(), c.buffer.begin());
    c.pending = bytes.size();
  }
  fs::path Log() const { return dir_ / "RESULTS.TXT"; }

  testing::ScopedTempDir temp_{"lapscope_channels_"};
  fs::path dir_ = temp_.path();
  int dir_fd_ = -1;
  PosixFiles posix_;
  FaultyFiles host_{posix_};
  FakeClock clock_;
};

TEST_F(WriteOutTest, EveryWriteOutStartsAtTheFilesCurrentEnd) {
  const SpanCase cases[] = {
      {"nobody between", "old\r\n", "AAAA", {}, "BBBB", "old\r\nAAAABBBB"},
      {"another's record between",
       "old\r\n",
       "AAAA",
       {Meanwhile::Append, "other\r\n"},
       "BBBB",
       "old\r\nAAAAother\r\nBBBB"},
      {"another's record ends in a mark", "", "AAAA", {Meanwhile::Append, "o\x1A"}, "BB", "AAAAoBB"},
      // The window of the mark reaches back into this channel's own bytes.
      {"a mark of its own, another's short record after it",
       "",
       "A\x1A"
       "A",
       {Meanwhile::Append, "o\r\n"},
       "BBBBBB",
       "A\x1A"
       "Ao\r\nBBBBBB"},
      {"a mark of its own, nobody between",
       "",
       "A\x1A",
       {},
       "B",
       "A\x1A"
       "B"},
      // The open wrote over a mark and left the old bytes behind it.
      {"old bytes after the mark it wrote over",
       "x\x1A"
       "0123456789",
       "AB",
       {},
       "CD",
       "xABCD3456789"},
      {"old bytes after the mark, another's record after them",
       "x\x1A"
       "0123",
       "AB",
       {Meanwhile::Append, "o"},
       "CD",
       "xAB123oCD"},
      {"cut short between", "old\r\n", "AAAA", {Meanwhile::Truncate, "", 2}, "BB", "olBB"},
      {"emptied between", "old\r\n", "AAAA", {Meanwhile::Truncate, "", 0}, "BB", "BB"},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.what);
    FileChannel channel = OpenLog(c.before);
    Fill(channel, c.first);
    WriteOut(host_, clock_, channel);
    EXPECT_EQ(channel.pending, 0u);
    // Another run appends while this one shows its screen, up to the moment
    // this one asks for the lock of its second write-out.
    host_.Before(FaultyFiles::Call::TryLockExclusive, 1, [&] {
      if (c.meanwhile.kind == Meanwhile::Append) AppendFile(Log(), c.meanwhile.bytes);
      if (c.meanwhile.kind == Meanwhile::Truncate) fs::resize_file(Log(), c.meanwhile.length);
    });
    Fill(channel, c.second);
    WriteOut(host_, clock_, channel, AfterWriteOut::Close);
    posix_.Close(channel.fd);
    EXPECT_EQ(ReadFile(Log()), c.after);
  }
}

TEST_F(WriteOutTest, TheFirstWriteOutStartsAfterWhatOthersAppendedSinceTheOpen) {
  FileChannel channel = OpenLog("old\r\n");
  AppendFile(Log(), "other\r\n");
  Fill(channel, "mine\r\n");
  WriteOut(host_, clock_, channel);
  posix_.Close(channel.fd);
  EXPECT_EQ(ReadFile(Log()), "old\r\nother\r\nmine\r\n");
}

}  // namespace
}  // namespace lapscope
