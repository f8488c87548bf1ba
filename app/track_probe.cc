/*
 * Runs listing, open and read in a fixed order, with check_break between them, so that a callback
 * that throws ends the probe before the next step.
 */
#include "app/track_probe.h"

namespace lapscope {

TrackVersion ClassifyProbeByte(std::string_view probe_byte) {
  // The comparison covers the length too: an empty or longer string is NotValid.
  if (probe_byte == std::string_view("\x02", 1)) return TrackVersion::V102;
  if (probe_byte == std::string_view("\x03", 1)) return TrackVersion::V103;
  if (probe_byte == std::string_view("\x05", 1)) return TrackVersion::V105;
  return TrackVersion::NotValid;
}

TrackVersion ProbeTrack(FileLayer& files, std::string_view track_name, std::string& probe_byte,
                        const std::function<void()>& check_break) {
  check_break();
  files.ListMatches(track_name);
  check_break();
  files.OpenFile(track_name, kTrackChannel, OpenMode::ByteRead);
  check_break();
  probe_byte.assign(1, ' ');
  check_break();
  files.ReadAt(kTrackChannel, 1, probe_byte);
  check_break();
  return ClassifyProbeByte(probe_byte);
}

}  // namespace lapscope
