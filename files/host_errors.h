#pragma once
// The one place where the host's kinds of failure become the system's error
// numbers. The step says what was being done, since the same kind means
// different things there (no space: "Too many files" on a create, "Disk
// full" on a write).

#include "errors/run_time_error.h"
#include "host/host_files.h"

namespace lapscope {

enum class HostStep {
  OpenPath,    // opening or reading a directory named in the path
  OpenFile,    // opening the file itself, or looking at it after the open
  CreateFile,  // creating a missing file
  Lock,        // taking the lock of a write-out
  Read,        // reading the file
  Write,       // writing out, truncating, closing
};

ErrorCode ErrorForHostFailure(HostStep step, HostFailure failure);

// Raises the error of a failed host call; the RunTimeError keeps the name of
// the call, so that a failure can be traced to it.
[[noreturn]] void RaiseHostError(HostStep step, const HostStatus& failed,
                                 const RaisePlace& where = RaisePlace::Here());

}  // namespace lapscope
