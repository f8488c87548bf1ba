#pragma once
// The one place where the host's errno values become the system's error
// numbers. The step says what was being done, since the same errno means
// different things there (ENOSPC: "Too many files" on a create, "Disk full"
// on a write).

#include "errors/run_time_error.h"

namespace lapscope {

enum class HostStep {
  OpenPath,    // opening or reading a directory named in the path
  OpenFile,    // opening the file itself, or looking at it after the open
  CreateFile,  // creating a missing file
  Lock,        // taking the lock of a write-out
  Read,        // reading the file
  Write,       // writing out, truncating, closing
};

ErrorCode ErrorForErrno(HostStep step, int err);

// The file is not there (to be created), or is there already (created by
// someone else meanwhile).
bool IsMissing(int err);
bool IsAlreadyThere(int err);

// Raises the error of a failed host call; `call` names it for a debugger.
[[noreturn]] void RaiseHostError(HostStep step, int err, const char* call,
                                 const RaisePlace& where = RaisePlace::Here());

}  // namespace lapscope
