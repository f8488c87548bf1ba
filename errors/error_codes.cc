/*
 * Looks up the fixed text of a run-time error number by a linear search of one constant table,
 * with a fallback for numbers that have no row.
 */
#include "errors/error_codes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lapscope {
namespace {

// The size must match the rows: a spare one would be zero-filled and give number 0 an empty text.
constexpr std::array<std::pair<std::uint16_t, std::string_view>, 24> kTexts = {{
    {7, "Out of memory"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {256, "Out of stack space"},
    {257, "String space corrupt"},
}};

}  // namespace

std::string_view ErrorText(std::uint16_t number) {
  auto it = std::find_if(kTexts.begin(), kTexts.end(),
                         [number](const auto& entry) { return entry.first == number; });
  // Both results view string literals, so they stay valid and null-terminated, which
  // RunTimeError::what() needs when it returns data().
  return it == kTexts.end() ? std::string_view("Unprintable error") : it->second;
}

}  // namespace lapscope
