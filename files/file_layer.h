#pragma once
// The file layer: the directory search and numbered channels on the host's
// files, seen as drive C: with short names. Every failure raises a run-time
// error (RaiseError) and stops the operation where it failed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/listing_output.h"
#include "files/open_mode.h"

namespace lapscope {

class HostClock;
class HostFiles;

// Why an entry is left out of every search: its hidden or system mark,
// where the file system keeps marks, else a name that begins with a dot.
enum class HiddenBy : std::uint8_t { None, Mark, DotName };

class FileLayer {
 public:
  // host, clock and out must outlive the layer; the clock times the waits
  // for another program's lock. utf8: host names are UTF-8 (the
  // locale's codeset), shown as their code page 437 characters; otherwise
  // they are taken byte for byte.
  FileLayer(HostFiles& host, HostClock& clock, ListingOutput& out, bool utf8 = false);
  ~FileLayer();
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  // Prints the current directory line, the matching cells and the free
  // bytes; BadFileName or DeviceUnavailable before anything is printed,
  // FileNotFound after the first line.
  void ListMatches(std::string_view pattern);

  void OpenFile(std::string_view name, int channel, OpenMode mode);
  // Reads buffer.size() bytes from the 1-based position into the buffer.
  void ReadAt(int channel, std::int32_t position, std::string& buffer);
  void WriteText(int channel, std::string_view text);
  void WriteLine(int channel, std::string_view text);
  // Writes out what is pending and frees the channel; a free channel is left
  // alone. A failure still leaves the channel closed and free.
  void CloseFile(int channel);
  void CloseAll();
  // Closes one open channel; false when none was open. A failure is raised
  // after the channel was freed, so a caller can go on with the rest.
  bool CloseNext();

  // For the shell's user, who names a file by its host path as the host's
  // users type one (absolute, or from the working directory, as the shell
  // takes it; on a host with drives "D:x.trk" and "sub\x.trk" too:
  // HostFiles::TypedPath). Neither raises.
  // The DOS path, with its drive ("C:\TRACKS\MYTRAC~1.TRK", "D:\X.TRK"), that reaches
  // the file the host path names; nothing when it names no file, a
  // directory, or a file that no DOS path reaches.
  std::optional<std::string> DosPathOf(std::string_view host_path);
  // Whether the DOS name reaches the file that the host path names, as a
  // check finds it: a hidden file is listed by no search, so none does.
  bool Reaches(std::string_view name, std::string_view host_path);
  // Whether the host path names a file that is no directory.
  bool NamesHostFile(std::string_view host_path);
  // Why every search leaves out the file that the host path names, by the
  // rule of the searches themselves; None where it names no such file.
  HiddenBy HiddenHostFile(std::string_view host_path);

  // Why the last open or write-out on a channel number failed, for the
  // shell's user: the file, by its host path where it is an entry of the
  // working directory named by a plain name, else by its DOS path; and the
  // host's words for the failure ("Is a directory"), or the layer's own
  // where the host gave none ("locked by another program").
  struct Failure {
    std::string file;
    std::string reason;
    std::uint16_t number = 0;  // the run-time error raised
  };
  std::optional<Failure> FailureOf(int channel) const;

  // Called once before each wait for another program's lock (up to a few
  // seconds), so that what was printed before it is on the screen meanwhile.
  void SetBeforeLockWait(std::function<void()> show);
  // Called before every sleep of such a wait, so that a stop or a Break is
  // honoured there as at a key wait. What it throws ends the wait and goes
  // on to the caller: an open opens nothing; a write-out, at a close or
  // when a buffer filled, loses the channel's data and frees the channel.
  void SetInLockWait(std::function<void()> check);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lapscope
