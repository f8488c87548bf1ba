/*
 * Turns a failed host call into a thrown RunTimeError in two stages. A mapping without state picks
 * the error from the step and the kind of failure. The raising function then throws its number
 * together with the caller's place and the host call's name and code.
 */
#include "files/host_errors.h"

#include "errors/run_time_error.h"

namespace lapscope {

ErrorCode ErrorForHostFailure(HostStep step, HostFailure failure) {
  using F = HostFailure;
  // Tested ahead of the switch, so it wins at every step: NoMemory on a Read gives OutOfMemory,
  // not PathFileAccessError.
  if (failure == F::NoMemory) return ErrorCode::OutOfMemory;
  // Whatever was being done: the drive has no medium to do it on.
  if (failure == F::NotReady) return ErrorCode::DiskNotReady;
  switch (step) {
    case HostStep::OpenPath:
    case HostStep::OpenFile:
    case HostStep::CreateFile:
      if (failure == F::Missing || failure == F::MissingDirectory) return ErrorCode::PathNotFound;
      if (failure == F::Locked || failure == F::ReadOnly) return ErrorCode::PermissionDenied;
      // The step is tested again because three steps share this branch: NoSpace on OpenFile falls
      // through to PathFileAccessError.
      if (step == HostStep::CreateFile && (failure == F::NoSpace || failure == F::TooManyLinks)) {
        return ErrorCode::TooManyFiles;
      }
      return ErrorCode::PathFileAccessError;  // refused, too many open files, ...
    case HostStep::Lock:
      if (failure == F::Locked) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
    case HostStep::Read:
      if (failure == F::OutOfRange) return ErrorCode::BadRecordNumber;
      if (failure == F::Locked) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
    case HostStep::Write:
      if (failure == F::NoSpace || failure == F::TooLarge) return ErrorCode::DiskFull;
      if (failure == F::Locked || failure == F::ReadOnly) return ErrorCode::PermissionDenied;
      return ErrorCode::PathFileAccessError;
  }
  // Reached only if step holds a value outside the enumerators, since each case returns.
  return ErrorCode::PathFileAccessError;
}

void RaiseHostError(HostStep step, const HostStatus& failed, const RaisePlace& where) {
  throw RunTimeError(Number(ErrorForHostFailure(step, failed.failure)), LocationOf(where), failed.call,
                     failed.code);
}

}  // namespace lapscope
