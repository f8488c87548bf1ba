#include "files/host_errors.h"

#include <cerrno>

#include "errors/run_time_error.h"

namespace lapscope {
namespace {

bool IsLockRefusal(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == ETXTBSY; }

}  // namespace

ErrorCode ErrorForErrno(HostStep step, int err) {
  if (err == ENOMEM) return ErrorCode::OutOfMemory;
  switch (step) {
    case HostStep::OpenPath:
    case HostStep::OpenFile:
    case HostStep::CreateFile:
      if (err == ENOENT || err == ENOTDIR || err == ELOOP) return ErrorCode::PathNotFound;
      if (IsLockRefusal(err) || err == EROFS) return ErrorCode::PermissionDenied;
      if (step == HostStep::CreateFile && (err == ENOSPC || err == EDQUOT || err == EMLINK)) {
        return ErrorCode::TooManyFiles;
      }
      return ErrorCode::PathFileAccessError;  // EACCES, EPERM, EISDIR, EMFILE, ENFILE, ...
    case HostStep::Lock:
      if (IsLockRefusal(err) || err == EACCES || err == EDEADLK) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
    case HostStep::Read:
      if (err == EINVAL || err == EOVERFLOW) return ErrorCode::BadRecordNumber;
      if (IsLockRefusal(err)) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
    case HostStep::Write:
      if (err == ENOSPC || err == EDQUOT || err == EFBIG) return ErrorCode::DiskFull;
      if (IsLockRefusal(err) || err == EROFS) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
  }
  return ErrorCode::PathFileAccessError;
}

bool IsMissing(int err) { return err == ENOENT; }

bool IsAlreadyThere(int err) { return err == EEXIST; }

void RaiseHostError(HostStep step, int err, const char* call, const RaisePlace& where) {
  // call and err stay in this frame for a debugger's backtrace.
  static_cast<void>(call);
  RaiseError(ErrorForErrno(step, err), where);
}

}  // namespace lapscope
