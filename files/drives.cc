/*
 * Looks drives up by letter, making each at first use; the current drive resolves other letters
 * through a callback into this lookup.
 */
#include "files/drives.h"

namespace lapscope {

Drives::Drives(HostFiles& host, bool utf8)
    : host_(host),
      utf8_(utf8),
      current_(host, utf8, host.CurrentDrive(), [this](char d) { return CurrentDirectoryOf(d); }) {}

Drive* Drives::Of(char letter) {
  if (letter == current_.drive.letter()) return &current_.drive;
  for (const std::unique_ptr<One>& one : others_) {
    if (one->drive.letter() == letter) return &one->drive;
  }
  std::string root;
  if (letter < 'A' || letter > 'Z' || !host_.DriveRoot(letter, root).ok()) return nullptr;
  // Held by pointer: when the vector grows, the Drive's reference to its names and pointers
  // already returned stay valid.
  others_.push_back(std::make_unique<One>(host_, utf8_, letter));
  return &others_.back()->drive;
}

std::optional<std::string_view> Drives::CurrentDirectoryOf(char letter) {
  Drive* drive = Of(letter);
  if (drive == nullptr) return std::nullopt;
  drive->Refresh();
  // The view borrows the drive's string, so a later Refresh may invalidate it.
  return drive->CurrentDirectory();
}

}  // namespace lapscope
