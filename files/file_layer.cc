#include "files/file_layer.h"

#include <algorithm>
#include <new>

#include "errors/run_time_error.h"
#include "files/dos_names.h"
#include "files/file_layer_impl.h"
#include "files/host_errors.h"
#include "files/wildcard.h"

namespace lapscope {
namespace {

// A lock met at the open is most likely another run's write-out of a few
// hundred bytes: worth a short wait before the refusal.
constexpr Millis kLockRetry = 200;
constexpr Millis kLockRetryInterval = 2;

// The wait for another program's hold on a file at the open: the screen is
// shown before the first wait, and "Permission denied" raised once the
// hold has lasted the whole retry.
class HoldWait {
 public:
  HoldWait(HostClock& clock, const LockWaitHooks& hooks)
      : clock_(clock), hooks_(hooks), deadline_(clock.Now() + kLockRetry) {}
  void Next() {
    const Millis now = clock_.Now();
    if (now >= deadline_) RaiseError(ErrorCode::PermissionDenied);
    if (!waited_ && hooks_.show) hooks_.show();
    waited_ = true;
    if (hooks_.check) hooks_.check();
    clock_.SleepUntil(std::min(now + kLockRetryInterval, deadline_));
  }

 private:
  HostClock& clock_;
  const LockWaitHooks& hooks_;
  const Millis deadline_;
  bool waited_ = false;
};

HostAccess AccessOf(OpenMode mode) {
  return mode == OpenMode::ByteRead ? HostAccess::Read : HostAccess::ReadWrite;
}

// The DOS name that a last component names, read in fields as the directory
// search reads it: "TRACK." and "TRACK " are TRACK, so that the open finds
// the file that the existence test listed.
std::string EntryName(std::string_view last) {
  std::string exact = ShortPattern(last).ExactName();
  return exact.empty() ? std::string(last) : exact;
}

// Opens the last component of the path in its directory, creating it empty
// when it does not exist.
// host_name: the entry's host name, once known.
ScopedFd OpenEntry(FileLayer::Impl& s, const Drive::Parent& parent, HostAccess access, std::string& host_name) {
  const std::string name = EntryName(parent.last);
  DirIndexCache::Found found;
  if (HostStatus r = parent.names->Find(parent.fd(), name, found); !r.ok())
    RaiseHostError(HostStep::OpenPath, r);
  const bool entry = found.found;
  host_name = entry ? std::move(found.host_name) : DosNameToHost(name, s.utf8);
  bool created = false;
  HoldWait wait(s.clock, s.lock_wait);
  for (;;) {
    if (!entry || created) {
      HostStatus r = s.host.CreateAt(parent.fd(), host_name);
      if (!r.ok() && r.failure != HostFailure::Exists) RaiseHostError(HostStep::CreateFile, r);
      created = true;
    }
    int fd = -1;
    HostStatus r = s.host.OpenAt(parent.fd(), host_name, access, fd);
    if (r.ok()) return ScopedFd(s.host, fd);
    // Gone between the read of the directory and the open: create it.
    if (r.failure == HostFailure::Missing && !created && entry) {
      created = true;
      continue;
    }
    // Refused by another program's hold that the open itself meets (a
    // lease, which the refused open has asked its holder to give up): waited
    // for as a lock is.
    if (r.failure == HostFailure::Locked) {
      wait.Next();
      continue;
    }
    RaiseHostError(HostStep::OpenFile, r);
  }
}

void RefuseIfLocked(HostFiles& host, HostClock& clock, int fd, HostAccess access, const LockWaitHooks& hooks) {
  HoldWait wait(clock, hooks);
  for (;;) {
    bool conflict = false;
    if (HostStatus r = host.ProbeLock(fd, access, conflict); !r.ok()) RaiseHostError(HostStep::OpenFile, r);
    if (!conflict) return;
    wait.Next();
  }
}

// The file as FailureOf names it.
std::string ShownFile(FileLayer::Impl& s, std::string_view name, const std::string& resolved,
                      const std::string& host_name) {
  if (!IsPlainName(name) || host_name.empty()) return resolved;
  const std::string& here = s.names.CurrentHost();
  return s.host.ShownPath(here + (here.ends_with('/') ? "" : "/") + host_name);
}

void OpenOnChannel(FileLayer::Impl& s, std::string_view name, const ResolvedPath& resolved, OpenMode mode,
                   FileChannel& record, std::string& host_name) {
  Drive::Parent parent = s.DriveOf(resolved.text).OpenParent(resolved.text);
  if (parent.missing) RaiseError(ErrorCode::PathNotFound);
  if (!parent.status.ok()) RaiseHostError(HostStep::OpenPath, parent.status);
  if (parent.last.empty()) RaiseError(ErrorCode::PathFileAccessError);  // a directory named as the file

  HostAccess access = AccessOf(mode);
  ScopedFd file = OpenEntry(s, parent, access, host_name);
  HostStat st;
  if (HostStatus r = s.host.Stat(file.get(), st); !r.ok()) RaiseHostError(HostStep::OpenFile, r);
  if (st.type == HostFileType::Directory) RaiseError(ErrorCode::PathFileAccessError);
  // The same file under any name is already open: a hard link, a symbolic
  // link or a path through a linked folder would otherwise let a record be
  // appended to the log that is being read as the track.
  if (mode == OpenMode::TextAppend) {
    if (s.channels.FindOpen([&](const FileChannel& open) { return open.dev == st.dev && open.ino == st.ino; }))
      RaiseError(ErrorCode::FileAlreadyOpen);
  }
  record.regular = st.type == HostFileType::Regular;
  // Only a special file stays non-blocking: it gives what it holds at once.
  if (record.regular) {
    if (HostStatus r = s.host.SetBlocking(file.get()); !r.ok()) RaiseHostError(HostStep::OpenFile, r);
  }
  RefuseIfLocked(s.host, s.clock, file.get(), access, s.lock_wait);
  if (mode == OpenMode::TextAppend && record.regular) {
    record.write_position = AppendPosition(s.host, file.get(), st.size);
  }
  record.shown = ShownFile(s, name, resolved.text, host_name);
  record.dev = st.dev;
  record.ino = st.ino;
  record.fd = file.release();
}

}  // namespace

FileLayer::FileLayer(HostFiles& host, HostClock& clock, ListingOutput& out, bool utf8)
    : impl_(std::make_unique<Impl>(host, clock, out, utf8)) {}

FileLayer::~FileLayer() {
  // The end of the program closes the channels itself; this only keeps
  // pending output and descriptors from being lost when it did not. The
  // screen may be given back by now: nothing is shown before a wait.
  impl_->lock_wait = {};
  for (;;) {
    try {
      if (!CloseNext()) break;
    } catch (const RunTimeError&) {
    }
  }
}

void FileLayer::OpenFile(std::string_view name, int channel, OpenMode mode) {
  Impl& s = *impl_;
  if (name.empty()) RaiseError(ErrorCode::BadFileNameOrNumber);
  ResolvedPath resolved = s.drive.ResolveForOpen(name);
  if (resolved.wildcard) RaiseError(ErrorCode::BadFileName);
  if (!ChannelTable::InRange(channel)) RaiseError(ErrorCode::BadFileNameOrNumber);
  if (s.channels.Find(channel) != nullptr) RaiseError(ErrorCode::FileAlreadyOpen);
  if (mode == OpenMode::TextAppend) {
    // The log named as the track itself is noted for FailureOf, as the same
    // file under another name is, by the name the track was opened by.
    const FileChannel* same =
        s.channels.FindOpen([&](const FileChannel& open) { return open.path == resolved.text; });
    if (same != nullptr) {
      const RunTimeError failure(Number(ErrorCode::FileAlreadyOpen), LocationOf(RaisePlace::Here()));
      NoteFailure(
          s, channel, [&] { return same->shown; }, failure);
      throw failure;
    }
  }

  std::unique_ptr<FileChannel> record;
  try {
    record = std::make_unique<FileChannel>();
  } catch (const std::bad_alloc&) {
    RaiseError(ErrorCode::OutOfMemory);
  }
  std::string host_name;
  try {
    OpenOnChannel(s, name, resolved, mode, *record, host_name);
  } catch (const RunTimeError& failure) {
    NoteFailure(
        s, channel, [&] { return ShownFile(s, name, resolved.text, host_name); }, failure);
    throw;
  }
  record->number = channel;
  record->mode = mode;
  record->path = std::move(resolved.text);
  s.channels.Put(std::move(record));
}

void NoteFailure(FileLayer::Impl& s, int channel, const std::function<std::string()>& file,
                 const RunTimeError& failure) {
  try {
    std::string reason;
    if (failure.host_code() != 0) reason = s.host.FailureText(failure.host_code());
    // The layer's own refusal after a wait: another program's lock stayed.
    if (reason.empty() && failure.number() == Number(ErrorCode::PermissionDenied) &&
        *failure.host_call() == '\0')
      reason = "locked by another program";
    if (reason.empty()) reason = ErrorText(failure.number());
    s.failures[channel] = {file(), std::move(reason), failure.number()};
  } catch (const std::bad_alloc&) {
  }
}

std::optional<FileLayer::Failure> FileLayer::FailureOf(int channel) const {
  const auto it = impl_->failures.find(channel);
  if (it == impl_->failures.end()) return std::nullopt;
  return it->second;
}

void FileLayer::ReadAt(int channel, std::int32_t position, std::string& buffer) {
  if (position < 1) RaiseError(ErrorCode::BadRecordNumber);
  FileChannel* c = impl_->channels.Find(channel);
  if (c == nullptr) RaiseError(ErrorCode::BadFileNameOrNumber);
  if (c->mode != OpenMode::ByteRead) RaiseError(ErrorCode::BadFileMode);
  if (buffer.empty()) return;
  std::int64_t offset = std::int64_t{position} - 1;
  std::size_t got = ReadInto(impl_->host, c->fd, offset, buffer);
  c->offset = offset + static_cast<std::int64_t>(got);
}

namespace {

void Free(FileLayer::Impl& s, int number) { s.host.Close(s.channels.Take(number)->fd); }

// The bytes go into the channel's buffer, which is written out whenever it
// is full and another byte comes.
void Put(FileLayer::Impl& s, FileChannel& c, std::string_view bytes) {
  if (bytes.empty()) return;
  if (c.mode != OpenMode::TextAppend) RaiseError(ErrorCode::BadFileMode);
  for (;;) {
    const std::size_t n = std::min(bytes.size(), kChannelBuffer - c.pending);
    std::copy_n(bytes.begin(), n, c.buffer.begin() + static_cast<std::ptrdiff_t>(c.pending));
    c.pending += n;
    bytes.remove_prefix(n);
    if (bytes.empty()) return;
    try {
      WriteOut(s.host, s.clock, c, AfterWriteOut::KeepOpen, s.lock_wait);
    } catch (const RunTimeError& e) {
      NoteFailure(
          s, c.number, [&c] { return c.shown; }, e);
      // A full disk frees the channel; other failures leave it open.
      if (e.number() == Number(ErrorCode::DiskFull)) Free(s, c.number);
      throw;
    } catch (const ProgramEnd&) {
      // A Break in the wait for another's lock: the data is given up, so
      // that the closing does not wait for that lock once more.
      Free(s, c.number);
      throw;
    }
  }
}

}  // namespace

void FileLayer::WriteText(int channel, std::string_view text) {
  FileChannel* c = impl_->channels.Find(channel);
  if (c == nullptr) RaiseError(ErrorCode::BadFileNameOrNumber);
  Put(*impl_, *c, text);
}

void FileLayer::WriteLine(int channel, std::string_view text) {
  FileChannel* c = impl_->channels.Find(channel);
  if (c == nullptr) RaiseError(ErrorCode::BadFileNameOrNumber);
  Put(*impl_, *c, text);
  Put(*impl_, *c, "\r\n");
}

void FileLayer::CloseFile(int channel) {
  Impl& s = *impl_;
  if (s.channels.Find(channel) == nullptr) return;
  // Freed first: whatever fails below, the channel is closed.
  std::unique_ptr<FileChannel> record = s.channels.Take(channel);
  try {
    if (record->mode == OpenMode::TextAppend) {
      WriteOut(s.host, s.clock, *record, AfterWriteOut::Close, s.lock_wait);
    }
  } catch (const RunTimeError& e) {
    NoteFailure(
        s, channel, [&record] { return record->shown; }, e);
    s.host.Close(record->fd);
    throw;
  } catch (...) {
    // A Break in the wait for another's lock: the data is lost.
    s.host.Close(record->fd);
    throw;
  }
  if (HostStatus r = s.host.Close(record->fd); !r.ok()) RaiseHostError(HostStep::Write, r);
}

void FileLayer::SetBeforeLockWait(std::function<void()> show) { impl_->lock_wait.show = std::move(show); }
void FileLayer::SetInLockWait(std::function<void()> check) { impl_->lock_wait.check = std::move(check); }

bool FileLayer::CloseNext() {
  const int n = impl_->channels.FirstOpen();
  if (n == 0) return false;
  CloseFile(n);
  return true;
}

void FileLayer::CloseAll() {
  while (CloseNext()) {
  }
}

}  // namespace lapscope
