#pragma once
// Every page the program shows, and the farewell lines. Each page is a clear,
// the banner, fixed lines and, but for the prompt screen, the continue line
// and a key wait.

#include <functional>
#include <string_view>

#include "app/command_tail.h"
#include "app/track_probe.h"
#include "console/console.h"

namespace lapscope {

inline constexpr std::string_view kBannerTitle = "Sprintava Track Version Checker v1.0";
inline constexpr std::string_view kRightsNotice =
    "(C) 2026 The lapscope developers. Free software: use, share and change it.";
inline constexpr std::string_view kPromptText =
    "Enter short filename of track file including .TRK extension (type QUIT to exit).";

// The verdict sentence of the verdict screen.
std::string_view VerdictSentence(TrackVersion version);

// The last line of every screen but the prompt screen.
std::string_view ContinueLine(RunMode mode);

class Screens {
 public:
  // check_break runs before every operation.
  Screens(Console& console, RunMode mode, std::function<void()> check_break)
      : console_(console), mode_(mode), check_break_(std::move(check_break)) {}

  void Clear();
  // The prompt screen after its clear: banner, empty line, the prompt text
  // (80 characters: one full row), an empty line.
  void PromptScreen();
  // The verdict screen up to the empty line below the verdict sentence,
  // where the record is written.
  void VerdictScreenHead(std::string_view track_name, TrackVersion version);
  // The rest of the verdict screen, with its key wait.
  void VerdictScreenTail();
  void NotFoundScreen(std::string_view track_name);
  void SyntaxScreen();
  void Farewell();
  // PollKey again and again, CheckBreak before each, sleeping between
  // polls, until a key comes.
  void KeyWait();

 private:
  void Banner();
  void Line(std::string_view text);
  void Text(std::string_view text);
  void ContinueAndWait();

  Console& console_;
  RunMode mode_;
  std::function<void()> check_break_;
};

}  // namespace lapscope
