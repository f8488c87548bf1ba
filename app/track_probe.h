#pragma once
// The track probe: which release a track file was made for, from its first
// byte alone.

#include <functional>
#include <string>
#include <string_view>

#include "files/file_layer.h"

namespace lapscope {

enum class TrackVersion { V102, V103, V105, NotValid };

// The channel the track file is read on; it stays open until the next run
// reset or the end of the program.
inline constexpr int kTrackChannel = 1;

// The verdict of a one-byte ProbeByte: 0x02, 0x03 and 0x05 in that order,
// anything else not valid.
TrackVersion ClassifyProbeByte(std::string_view probe_byte);

// Lists the name (the existence test), opens it on the track channel, reads
// byte 1 into probe_byte (first set to one space) and classifies it.
// check_break runs before each of these steps. Failures are raised as run-time errors.
TrackVersion ProbeTrack(FileLayer& files, std::string_view track_name, std::string& probe_byte,
                        const std::function<void()>& check_break);

}  // namespace lapscope
