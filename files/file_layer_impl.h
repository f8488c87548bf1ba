#pragma once
// The state of the file layer, shared by the files that implement it.

#include <array>
#include <functional>
#include <memory>

#include "files/channels.h"
#include "files/drive.h"
#include "files/file_layer.h"
#include "files/host_names.h"
#include "files/resolve_path.h"

namespace lapscope {

inline constexpr int kMaxChannel = 255;

struct FileLayer::Impl {
  Impl(HostFiles& h, HostClock& c, ListingOutput& o, bool names_utf8)
      : host(h), clock(c), out(o), utf8(names_utf8), names(h, names_utf8), drive(h, names) {}

  // Resolves a name against the working directory as it is now.
  ResolvedPath Resolve(std::string_view name) {
    drive.Refresh();
    return ResolveAsTaken(name);
  }
  // The same for a file to open. A plain name (no drive, no directory) is
  // opened through the working directory's own descriptor and looked up in
  // it alone, whatever path the directory has come to have: the DOS names of
  // the directories above it, which only a walk up to them tells, decide
  // nothing about it. The working directory is then taken by the walk only
  // where no operation has taken it yet.
  ResolvedPath ResolveForOpen(std::string_view name) {
    if (!IsPlainName(name) || !drive.CurrentDirectory()) drive.Refresh();
    return ResolveAsTaken(name);
  }
  // Against the working directory as the last walk took it.
  ResolvedPath ResolveAsTaken(std::string_view name) {
    return ResolvePath(name, [this](char d) { return drive.CurrentDirectoryOf(d); });
  }

  FileChannel* Channel(int number) {
    if (number < 1 || number > kMaxChannel) return nullptr;
    return channels[static_cast<std::size_t>(number)].get();
  }

  HostFiles& host;
  HostClock& clock;
  ListingOutput& out;
  bool utf8;
  HostNames names;
  Drive drive;
  std::array<std::unique_ptr<FileChannel>, kMaxChannel + 1> channels;
  // No channel above this number is open, so that a scan of the open ones
  // stops there (it only grows until a scan finds none open).
  int highest = 0;
  std::function<void()> before_lock_wait;
};

}  // namespace lapscope
