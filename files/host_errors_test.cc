/*
 * Checks the mapping from step and failure kind to error against a table of expected results. One
 * test walks the rows and calls ErrorForHostFailure directly, so no file or drive is needed. The
 * rows are independent, and a new pair needs only a new row.
 */
#include "files/host_errors.h"

#include <gtest/gtest.h>

namespace lapscope {
namespace {

// Rows are filled by position, so the field order must match the initializers in kCases.
struct MappingCase {
  HostStep step;
  HostFailure failure;
  ErrorCode error;
};

// The kinds that a file system without its medium, another program's hold
// and a full disk give, at each step where they meet the program.
const MappingCase kCases[] = {
    {HostStep::OpenPath, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::OpenFile, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::CreateFile, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::Lock, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::Read, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::Write, HostFailure::NotReady, ErrorCode::DiskNotReady},
    {HostStep::OpenFile, HostFailure::Locked, ErrorCode::PermissionDenied},
    {HostStep::Lock, HostFailure::Locked, ErrorCode::PermissionDenied},
    {HostStep::Read, HostFailure::Locked, ErrorCode::PermissionDenied},
    {HostStep::Write, HostFailure::Locked, ErrorCode::PermissionDenied},
    {HostStep::OpenPath, HostFailure::MissingDirectory, ErrorCode::PathNotFound},
    {HostStep::Write, HostFailure::NoSpace, ErrorCode::DiskFull},
    {HostStep::OpenFile, HostFailure::Refused, ErrorCode::PathFileAccessError},
    {HostStep::Read, HostFailure::Failed, ErrorCode::PathFileAccessError},
};

TEST(HostErrorsTest, EachKindIsItsErrorAtEachStep) {
  for (const MappingCase& c : kCases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row. The
    // message prints the step as its integer, counted from zero: step 4 is Read.
    EXPECT_EQ(ErrorForHostFailure(c.step, c.failure), c.error)
        << "step " << static_cast<int>(c.step) << ", kind " << static_cast<int>(c.failure);
  }
}

}  // namespace
}  // namespace lapscope
