#pragma once
// The drives of the host, each with names of its own: the current drive
// (the one that holds the working directory, HostFiles::CurrentDrive) made
// at once, every other one that the host has made at its first use. A
// letter that the host has no drive of is none, and the name that needs it
// raises DeviceUnavailable.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "files/drive.h"
#include "files/host_names.h"
#include "host/host_files.h"

namespace lapscope {

class Drives {
 public:
  Drives(HostFiles& host, bool utf8);
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  Drive& Current() { return current_.drive; }
  // The drive of a letter (A to Z); nullptr where the host has none.
  Drive* Of(char letter);

 private:
  struct One {
    One(HostFiles& host, bool utf8, char letter, Drive::OtherDrives others)
        : names(host, utf8), drive(host, names, letter, std::move(others)) {}
    One(HostFiles& host, bool utf8, char letter) : names(host, utf8, letter), drive(host, names, letter) {}
    HostNames names;
    Drive drive;
  };
  // Another drive's current directory, taken anew.
  std::optional<std::string_view> CurrentDirectoryOf(char letter);

  HostFiles& host_;
  const bool utf8_;
  One current_;
  std::vector<std::unique_ptr<One>> others_;
};

}  // namespace lapscope
