#pragma once
// What every file of PosixFiles shares: the failure of a call as errno tells
// it, the names as the calls take them, a stat as HostStat, and an open that
// an interrupt does not break off.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "host/posix/posix_files.h"

namespace lapscope::posix {

inline HostStatus Ok() { return {}; }

// The failure of `call` as errno tells it; read right after the call.
inline HostStatus Failure(const char* call, int err) { return {FailureOfErrno(err), call}; }
inline HostStatus Failure(const char* call) { return Failure(call, errno); }

// The names the layer above hands down are byte strings without a NUL.
inline std::string Terminated(std::string_view s) { return std::string(s); }

HostFileType TypeOfDirent(unsigned char d_type);
void FillStat(const struct stat& s, HostStat& st);
HostStatus OpenRetrying(int dir, const std::string& name, int flags, mode_t mode, int& fd);

}  // namespace lapscope::posix
