#pragma once
// What the files that implement the file layer share. The state has its
// owners: the drives (the naming of the host's files and the working
// directory, files/drives.h, files/drive.h and files/host_names.h) and the channel table
// (files/channel_table.h); the rest is what the layer was given.

#include <functional>
#include <map>

#include "errors/run_time_error.h"
#include "files/channel_table.h"
#include "files/drive.h"
#include "files/drives.h"
#include "files/file_layer.h"
#include "files/host_names.h"

namespace lapscope {

struct FileLayer::Impl {
  Impl(HostFiles& h, HostClock& c, ListingOutput& o, bool names_utf8)
      : host(h), clock(c), out(o), utf8(names_utf8), drives(h, names_utf8) {}

  HostFiles& host;
  HostClock& clock;
  ListingOutput& out;
  const bool utf8;
  Drives drives;
  Drive& drive = drives.Current();   // the current drive
  HostNames& names = drive.names();  // its names
  // The drive of a resolved name, such as "D:\X.TRK"; raises
  // DeviceUnavailable where the host has none.
  Drive& DriveOf(std::string_view resolved) {
    Drive* d = drives.Of(resolved[0]);
    if (d == nullptr) RaiseError(ErrorCode::DeviceUnavailable);
    // Another drive's names are taken anew by every operation that uses
    // them, as the current drive's are: a name from its root needs no
    // current directory to resolve.
    if (d != &drive) {
      d->Refresh();
      if (!d->CurrentDirectory()) RaiseError(ErrorCode::DeviceUnavailable);
    }
    return *d;
  }
  ChannelTable channels;
  LockWaitHooks lock_wait;
  std::map<int, FileLayer::Failure> failures;  // FailureOf, by channel number
};

// Notes why an open or a write-out on the channel failed (FileLayer::
// FailureOf); raises nothing, so that the failure itself goes on.
// file: the file as FailureOf names it.
void NoteFailure(FileLayer::Impl& s, int channel, const std::function<std::string()>& file,
                 const RunTimeError& failure);

}  // namespace lapscope
