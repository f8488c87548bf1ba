/*
 * Puts the record of one verdict into the buffer of the log channel and leaves the channel open; a
 * later close writes it out. A check precedes each file step.
 */
#include "app/results_log.h"

namespace lapscope {

std::string_view LogLine(TrackVersion version) {
  switch (version) {
    case TrackVersion::V102: return "Version: 1.02";
    case TrackVersion::V103: return "Version: 1.03";
    case TrackVersion::V105: return "Version: 1.05";
    case TrackVersion::NotValid: break;
  }
  return "Not a valid Sprintava version 1.02, 1.03, or 1.05 track file!";
}

void AppendRecord(FileLayer& files, std::string_view track_name, TrackVersion version,
                  const std::function<void()>& check_break) {
  check_break();
  files.OpenFile(kLogName, kLogChannel, OpenMode::TextAppend);
  // A break thrown from here on leaves a partial record in the buffer.
  check_break();
  files.WriteText(kLogChannel, "Track: ");
  check_break();
  files.WriteLine(kLogChannel, track_name);
  check_break();
  files.WriteLine(kLogChannel, LogLine(version));
  check_break();
  files.WriteLine(kLogChannel, "");
}

}  // namespace lapscope
