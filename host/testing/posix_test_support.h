#pragma once
// What tests of the file layer need from the real host beyond HostFiles:
// locks held by another open file, FIFOs, and child processes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace lapscope::testing {

// Opens path and holds a lock on the whole file through that open file
// (another open file description than any the layer makes). The classic
// fcntl locks (lockf takes one too) belong to this process, yet an OFD lock
// conflicts with them all the same; closing any descriptor of the file in
// this process drops them. Where the host layer has no OFD locks, a child
// process holds the classic ones, which this process's own would not
// refuse. DropLock lets go and returns once the lock is gone.
enum class HeldLock { OfdRead, OfdWrite, FlockExclusive, FlockShared, FcntlRead, FcntlWrite, Lockf };
int HoldLock(const std::string& path, HeldLock kind);  // returns the descriptor, -1 on failure
const char* HeldLockName(HeldLock kind);               // such as "FlockShared", for test names
void DropLock(int fd);

bool MakeFifo(const std::string& path);

// The whole of a file's bytes ("" when it cannot be read); writing replaces
// them, appending adds to them.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
void AppendFile(const std::string& path, std::string_view bytes);

// The stamps of every directory from the root down to dir, and whether two
// such lists are the same: the folders above a test's own, such as /tmp, may
// change at any time, and a test whose outcome such a change would alter
// checks them around its run.
std::vector<HostStat> StampsDownTo(const std::string& dir);
bool SameStamps(const std::vector<HostStat>& a, const std::vector<HostStat>& b);

// The directory's modification time set back, so that its next change shows
// in its stamps even within the same tick of the file system's clock.
void SetBack(const std::string& dir, int seconds = 10);

// Runs body in `count` child processes at once; true when all exited 0.
bool RunInChildren(int count, const std::function<int(int index)>& body);

}  // namespace lapscope::testing
