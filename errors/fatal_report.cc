/*
 * Builds the fatal report as one string, joining the text from ErrorText, the decimal line label
 * and the two halves of the address in hex.
 */
#include "errors/fatal_report.h"

#include <array>

namespace lapscope {
namespace {

std::string Hex4(std::uint16_t value) {
  constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out(4, '0');
  // Fills from the right, lowest four bits first: 0x0A3F gives F, 3, A, then 0, so leading zeros
  // stay.
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return out;
}

}  // namespace

std::string FatalReport(std::uint16_t number, std::uint16_t line_label, FailureLocation location) {
  std::string report = "\r\n";
  report += ErrorText(number);
  report += " in ";
  report += "line ";
  report += std::to_string(line_label);
  report += " of ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  report += Hex4(location.segment);
  report += ":";
  report += Hex4(location.offset);
  report += "\r\n";
  return report;
}

}  // namespace lapscope
