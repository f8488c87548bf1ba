/*
 * Composes the program's screens from a few small steps. Line, Text and Clear each make the break
 * check before they touch the console, so a break can end a screen between any two lines. Screens
 * that need an answer finish in ContinueAndWait, whose wording follows the run mode.
 */
#include "app/screens.h"

namespace lapscope {

std::string_view VerdictSentence(TrackVersion version) {
  switch (version) {
    case TrackVersion::V102: return "This appears to be a Sprintava version 1.02 track file.";
    case TrackVersion::V103: return "This appears to be a Sprintava version 1.03 track file.";
    case TrackVersion::V105: return "This appears to be a Sprintava version 1.05 track file.";
    case TrackVersion::NotValid: break;
  }
  return "This does not appear to be a Sprintava version 1.02, 1.03, or 1.05 track file!";
}

std::string_view ContinueLine(RunMode mode) {
  return mode == RunMode::Interactive ? "Press any key to continue..." : "Press any key to exit...";
}

void Screens::Line(std::string_view text) {
  check_break_();
  console_.PrintLine(text);
}

void Screens::Text(std::string_view text) {
  check_break_();
  console_.PrintText(text);
}

void Screens::Clear() {
  check_break_();
  console_.ClearScreen();
}

void Screens::Banner() {
  Line(kBannerTitle);
  Line(kRightsNotice);
  Line("");
}

void Screens::ContinueAndWait() {
  Line(ContinueLine(mode_));
  KeyWait();
}

// Polls before it waits, so a key typed ahead counts at once. The key itself is dropped. The check
// is repeated in each pass, which lets a break end the wait.
void Screens::KeyWait() {
  for (;;) {
    check_break_();
    if (!console_.PollKey().empty()) return;
    console_.WaitForKey();
  }
}

// Does not clear the screen: the main flow clears it first and closes the files in between.
void Screens::PromptScreen() {
  Banner();
  Line(kPromptText);
  Line("");
}

// Kept apart from the tail so that the claim of an appended record is printed only after
// AppendRecord has returned.
void Screens::VerdictScreenHead(std::string_view track_name, TrackVersion version) {
  Clear();
  Banner();
  Text("Current track file: ");
  Line(track_name);
  Line("");
  Line(VerdictSentence(version));
  Line("");
}

void Screens::VerdictScreenTail() {
  Line("These results have been appended to the file RESULTS.TXT.");
  Line("");
  ContinueAndWait();
}

void Screens::NotFoundScreen(std::string_view track_name) {
  Clear();
  Banner();
  Text(track_name);
  Line(" TRACK FILE NOT FOUND!");
  Line("");
  ContinueAndWait();
}

void Screens::SyntaxScreen() {
  Clear();
  Banner();
  Line("Syntax:");
  Line("");
  Line("LAPSCOPE <short_filename>");
  Line("");
  Line("where <short_filename> is a Sprintava track file including the .TRK extension.");
  Line("");
  ContinueAndWait();
}

void Screens::Farewell() {
  Line("");
  Line("GENTLEMEN, START YOUR ENGINES!");
}

}  // namespace lapscope
