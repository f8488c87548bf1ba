#pragma once
// The results log "RESULTS.TXT": a three-line record per verdict, appended.

#include <functional>
#include <string_view>

#include "app/track_probe.h"
#include "files/file_layer.h"

namespace lapscope {

inline constexpr int kLogChannel = 2;
inline constexpr std::string_view kLogName = "RESULTS.TXT";

// The second line of the record.
std::string_view LogLine(TrackVersion version);

// Opens the log on the log channel and puts the record into its buffer:
// "Track: " and the name, the log line, an empty line. The channel stays
// open; the record reaches the disk when it is closed.
void AppendRecord(FileLayer& files, std::string_view track_name, TrackVersion version,
                  const std::function<void()>& check_break);

}  // namespace lapscope
