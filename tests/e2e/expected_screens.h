#pragma once
// The program's own texts and the screens built from them, as the tests
// expect to see them, plus the two ways a screen reaches the user: laid out
// in rows of a given width, or as the CR LF byte stream of a redirected run.

#include <string>
#include <string_view>
#include <vector>

namespace lapscope_e2e {

inline constexpr std::string_view kBanner = "Sprintava Track Version Checker v1.0";
inline constexpr std::string_view kPressExit = "Press any key to exit...";
inline constexpr std::string_view kPressContinue = "Press any key to continue...";
inline constexpr std::string_view kFarewell = "GENTLEMEN, START YOUR ENGINES!";
inline constexpr std::string_view kAppended = "These results have been appended to the file RESULTS.TXT.";
inline constexpr std::string_view kNotFound = " TRACK FILE NOT FOUND!";
inline constexpr std::string_view kPromptLine =
    "Enter short filename of track file including .TRK extension (type QUIT to exit).";
inline constexpr std::string_view kSentence102 = "This appears to be a Sprintava version 1.02 track file.";
inline constexpr std::string_view kSentence103 = "This appears to be a Sprintava version 1.03 track file.";
inline constexpr std::string_view kSentence105 = "This appears to be a Sprintava version 1.05 track file.";
inline constexpr std::string_view kSentenceNotValid =
    "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!";
inline constexpr std::string_view kLogNotValid =
    "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!";

// Screen contents as whole lines, each printed at column 1 of a fresh row.
// The rights notice is the program's own wording: the tests read it from
// the program (NoticeOf) and pass it in.
inline std::vector<std::string> SyntaxScreenLines(const std::string& notice,
                                                  std::string_view continue_line = kPressExit) {
  return {std::string(kBanner),
          notice,
          "",
          "Syntax:",
          "",
          "LAPSCOPE <short_filename>",
          "",
          "where <short_filename> is a Sprintava track file including the .TRK extension.",
          "",
          std::string(continue_line)};
}

inline std::vector<std::string> VerdictScreenLines(const std::string& notice, const std::string& track_name,
                                                   std::string_view sentence,
                                                   std::string_view continue_line = kPressExit) {
  return {std::string(kBanner),
          notice,
          "",
          "Current track file: " + track_name,
          "",
          std::string(sentence),
          "",
          std::string(kAppended),
          "",
          std::string(continue_line)};
}

inline std::vector<std::string> NotFoundScreenLines(const std::string& notice, const std::string& track_name,
                                                    std::string_view continue_line = kPressExit) {
  return {std::string(kBanner),      notice, "", track_name + std::string(kNotFound), "",
          std::string(continue_line)};
}

inline std::vector<std::string> FarewellLines() { return {"", std::string(kFarewell)}; }

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lines printed one after another from column 1 onto a screen `width`
// columns wide: a line wraps at the right edge, a line that exactly fills
// its last row takes no extra row, an empty line is one empty row.
inline std::vector<std::string> LayOut(const std::vector<std::string>& lines, size_t width) {
  std::vector<std::string> rows;
  for (const auto& line : lines) {
    if (line.empty()) {
      rows.emplace_back();
      continue;
    }
    for (size_t start = 0; start < line.size(); start += width) rows.push_back(line.substr(start, width));
  }
  return rows;
}

// The same lines as a redirected standard output receives them.
inline std::string StreamBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The rights notice: the line after the banner in a stream, "" when the
// stream holds no banner line.
inline std::string NoticeOf(const std::string& stream) {
  std::string banner_line = std::string(kBanner) + "\r\n";
  size_t at = stream.find(banner_line);
  if (at == std::string::npos) return "";
  size_t start = at + banner_line.size();
  size_t end = stream.find("\r\n", start);
  return end == std::string::npos ? "" : stream.substr(start, end - start);
}

}  // namespace lapscope_e2e
