#pragma once
// Run-time error numbers and their fixed texts.

#include <cstdint>
#include <string_view>

namespace lapscope {

// 1 to 255 are ordinary errors that the registered handler may take;
// 256 and above are internal failures that never reach it.
enum class ErrorCode : std::uint16_t {
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  AdvancedFeatureUnavailable = 73,
  PathFileAccessError = 75,
  PathNotFound = 76,
  OutOfStackSpace = 256,
  StringSpaceCorrupt = 257,
};

// The number a Break leaves in the error state; it has no text and is never
// reported.
inline constexpr std::uint16_t kBreakNumber = 0xFFFF;

constexpr std::uint16_t Number(ErrorCode code) { return static_cast<std::uint16_t>(code); }

constexpr bool IsOrdinary(std::uint16_t number) { return number >= 1 && number <= 255; }

// The text of a number; "Unprintable error" for every number without one.
std::string_view ErrorText(std::uint16_t number);

}  // namespace lapscope
