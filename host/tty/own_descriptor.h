#pragma once
// The output sink's own open of standard output: a file for each host
// (own_descriptor_proc.cc where /proc/self/fd opens a descriptor again,
// own_descriptor_ttyname.cc elsewhere), which host/platform.cmake chooses.

#include <sys/stat.h>

namespace lapscope {

// Another open of the same pipe or terminal: its O_NONBLOCK is the
// program's alone, where setting it on the descriptor it was given would
// change it for every other program that shares that descriptor (the
// shell's terminal). -1 where it cannot be had: the writes are then paced
// instead (FdSink::WriteSome).
int OwnDescriptor(int fd, const struct stat& st);

}  // namespace lapscope
