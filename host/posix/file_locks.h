#pragma once
// The fcntl locks that PosixFiles takes: owned by the open file where the
// host has them (locks_ofd.cc), else the classic locks of the process
// (locks_classic.cc); host/platform.cmake chooses.

namespace lapscope::posix {

struct LockCalls {
  int get;  // the fcntl commands
  int set;
  const char* get_call;  // their names in a failure
  const char* set_call;
  // A close of another descriptor of the file leaves the lock, and a probe
  // sees the program's own.
  bool of_open_file;
};

extern const LockCalls kLockCalls;

}  // namespace lapscope::posix
