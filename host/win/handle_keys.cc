/*
 * Turns the bytes of a handle into character keys through buffer_, where at_ marks the next byte
 * to take. TakeKey, Wait and Ended each call ReadFile first, which refills buffer_ only once it is
 * used up. For a pipe, a detached thread fills Pipe under its mutex and ReadFile swaps the bytes
 * out; other handles are read directly, which may block. The thread and the object share Pipe by
 * shared_ptr, so whichever ends last frees it.
 */
#include "host/win/handle_keys.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace lapscope {
namespace {
constexpr std::size_t kReadAhead = 4096;
}

// The buffer between the reading thread and the program.
struct HandleKeys::Pipe {
  std::mutex mutex;
  std::condition_variable room;
  std::string bytes;
  bool ended = false;
  bool stop = false;
  // Manual-reset: it stays signalled until ReadFile resets it, and for good once the pipe has
  // ended.
  HANDLE data = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Pipe() { CloseHandle(data); }
};

HandleKeys::HandleKeys(HANDLE handle, WinClock& clock, ByteSink* out)
    : handle_(handle), clock_(clock), out_(out) {
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
    handle_ = nullptr;
    ended_ = true;
    return;
  }
  if (GetFileType(handle_) != FILE_TYPE_PIPE) {
    is_file_ = GetFileType(handle_) == FILE_TYPE_DISK;
    return;
  }
  pipe_ = std::make_shared<Pipe>();
  std::thread([pipe = pipe_, handle = handle_] {
    char chunk[kReadAhead];
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(pipe->mutex);
        // Room is checked before a read, so 4,095 waiting bytes and a full chunk make at most
        // 8,191.
        pipe->room.wait(lock, [&] { return pipe->stop || pipe->bytes.size() < kReadAhead; });
        if (pipe->stop) return;
      }
      DWORD got = 0;
      // Read without the lock, so that a silent pipe does not block the program's side on the
      // mutex.
      const BOOL ok = ::ReadFile(handle, chunk, sizeof chunk, &got, nullptr);
      std::lock_guard<std::mutex> lock(pipe->mutex);
      if (!ok || got == 0) {
        pipe->ended = true;
        SetEvent(pipe->data);
        return;
      }
      pipe->bytes.append(chunk, got);
      SetEvent(pipe->data);
    }
  }).detach();
}

HandleKeys::~HandleKeys() {
  GiveBack();
  if (pipe_) {
    std::lock_guard<std::mutex> lock(pipe_->mutex);
    pipe_->stop = true;
    pipe_->room.notify_all();
  }
}

void HandleKeys::ReadFile() {
  if (ended_ || at_ < buffer_.size()) return;
  if (pipe_) {
    std::unique_lock<std::mutex> lock(pipe_->mutex);
    if (!pipe_->bytes.empty() && out_ != nullptr) {
      // The output of the keys taken so far goes out before more are taken.
      lock.unlock();
      out_->Flush();
      lock.lock();
    }
    buffer_.swap(pipe_->bytes);
    pipe_->bytes.clear();
    at_ = 0;
    if (buffer_.empty() && pipe_->ended) ended_ = true;
    // Reset under the lock that the thread appends under, or the signal for bytes just added could
    // be lost.
    if (!pipe_->ended) ResetEvent(pipe_->data);
    pipe_->room.notify_all();
    return;
  }
  if (out_ != nullptr) out_->Flush();
  char chunk[kReadAhead];
  DWORD got = 0;
  buffer_.clear();
  at_ = 0;
  if (!::ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) || got == 0) {
    ended_ = true;
    return;
  }
  buffer_.assign(chunk, got);
}

std::optional<PcKey> HandleKeys::TakeKey() {
  ReadFile();
  if (at_ >= buffer_.size()) return std::nullopt;
  return PcKey{false, static_cast<std::uint8_t>(buffer_[at_++])};
}

void HandleKeys::Wait() {
  ReadFile();
  // Without a pipe there is nothing to wait on: ReadFile has already done the read.
  if (at_ < buffer_.size() || ended_ || !pipe_) return;
  clock_.WaitFor(pipe_->data, std::nullopt);
}

bool HandleKeys::Ended() {
  ReadFile();
  return ended_ && at_ >= buffer_.size();
}

void HandleKeys::GiveBack() {
  if (given_back_ || !is_file_) return;
  // The destructor calls this again, and a second move would go back too far.
  given_back_ = true;
  const std::size_t unread = buffer_.size() - at_;
  if (unread == 0) return;
  LARGE_INTEGER back;
  // With 10 bytes read and 3 taken, the file moves back by 7.
  back.QuadPart = -static_cast<LONGLONG>(unread);
  SetFilePointerEx(handle_, back, nullptr, FILE_CURRENT);
}

}  // namespace lapscope
