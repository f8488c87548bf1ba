#pragma once
// The record of an open channel and what is done with it at the host: the
// positioning of a TextAppend channel, the reads of a ByteRead channel and
// the write-out of a TextAppend buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_layer.h"
#include "host/host_files.h"

namespace lapscope {



inline constexpr std::size_t kChannelBuffer = 512;
// Positioning looks for the end-of-text mark 0x1A only among the last bytes.
inline constexpr std::int64_t kEndMarkWindow = 128;

struct FileChannel {
  int number = 0;
  OpenMode mode = OpenMode::ByteRead;
  int fd = -1;
  std::string path;  // the resolved path, for the one-appender-per-file check
  std::uint64_t dev = 0;  // the file itself, for the same check where two
  std::uint64_t ino = 0;  // resolutions of one name came out differently
  bool regular = true;  // a regular file, not a FIFO, socket or device
  // TextAppend
  std::array<char, kChannelBuffer> buffer{};
  std::size_t pending = 0;
  std::int64_t write_position = 0;
  bool written_out = false;  // the first write-out positions again under its lock
  // ByteRead
  std::int64_t offset = 0;
};

// The offset where appending starts: over the first 0x1A among the last 128
// bytes, else at the end. Raises on a failed read.
std::int64_t AppendPosition(HostFiles& host, int fd, std::int64_t size);

// Fills the buffer from the 0-based offset, 0x00 after the end; returns the
// count of bytes actually read. Raises 70 or 75 on a failed read.
std::size_t ReadInto(HostFiles& host, int fd, std::int64_t offset, std::string& buffer);

// Writes the pending bytes of a TextAppend channel at its write position and
// empties the buffer. Concurrent runs appending to one file are kept apart
// by a lock of the file for the write-out, the first of which positions
// again. When the disk takes fewer bytes than given, the file is put back as
// it was and 61 is raised; the caller frees the channel.
void WriteOut(HostFiles& host, FileChannel& channel);

}  // namespace lapscope
