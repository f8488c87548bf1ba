#pragma once
// The record of an open channel and what is done with it at the host: the
// positioning of a TextAppend channel, the reads of a ByteRead channel and
// the write-out of a TextAppend buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files/open_mode.h"
#include "host/host_clock.h"
#include "host/host_files.h"

namespace lapscope {

inline constexpr std::size_t kChannelBuffer = 512;
// Positioning looks for the end-of-text mark 0x1A only among the last bytes.
inline constexpr std::int64_t kEndMarkWindow = 128;

struct FileChannel {
  int number = 0;
  OpenMode mode = OpenMode::ByteRead;
  int fd = -1;
  std::string path;       // the resolved path, for the one-appender-per-file check
  std::string shown;      // the file as FileLayer::FailureOf names it
  std::uint64_t dev = 0;  // the file itself, for the same check where two
  std::uint64_t ino = 0;  // resolutions of one name came out differently
  bool regular = true;    // a regular file, not a FIFO, socket or device
  // TextAppend
  std::array<char, kChannelBuffer> buffer{};
  std::size_t pending = 0;
  std::int64_t write_position = 0;
  // The file's size as this channel's last write-out left it, -1 before the
  // first: while the size is still that, nobody else has appended since.
  std::int64_t size_left = -1;
  // ByteRead
  std::int64_t offset = 0;
};

// The offset where appending starts: over the first 0x1A among the last 128
// bytes at or after `from`, else at the end. Raises on a failed read.
std::int64_t AppendPosition(HostFiles& host, int fd, std::int64_t size, std::int64_t from = 0);

// Fills the buffer from the 0-based offset, 0x00 after the end; returns the
// count of bytes actually read. Raises PermissionDenied or
// PathFileAccessError on a failed read.
std::size_t ReadInto(HostFiles& host, int fd, std::int64_t offset, std::string& buffer);

// What follows a write-out: the channel goes on, or its descriptor is closed
// next, which gives the write-out's lock back without a call of its own.
enum class AfterWriteOut { KeepOpen, Close };

// Writes the pending bytes of a TextAppend channel at the file's current end
// and empties the buffer. Every write-out holds a lock of the file that other
// runs and other programs respect, and honours theirs: another's lock that
// stays past a short wait on the clock raises PermissionDenied. Under the
// lock it positions again, so that what others appended since the open or
// since the channel's last write-out is never written over: while the file's
// size is the one its last write-out left, the bytes go on where it ended,
// else at the end as the open positions, never over this channel's own
// bytes. When the disk takes fewer bytes than given, the file is put back as
// it was and DiskFull is raised; the caller frees the channel. The hooks,
// where set, are called as their wait for another's lock goes.
void WriteOut(HostFiles& host, HostClock& clock, FileChannel& channel,
              AfterWriteOut after = AfterWriteOut::KeepOpen, const LockWaitHooks& hooks = {});

}  // namespace lapscope
