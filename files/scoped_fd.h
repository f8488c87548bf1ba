/*
 * Holds at most one descriptor, with -1 for none, and closes it through its HostFiles; a move
 * leaves -1 behind, so that two objects never close the same one.
 */
#pragma once
// A host descriptor given back when it goes out of scope.

#include <utility>

#include "host/host_files.h"

namespace lapscope {

class ScopedFd {
 public:
  explicit ScopedFd(HostFiles& host, int fd = -1) : host_(&host), fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : host_(other.host_), fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) {
      Reset();
      host_ = other.host_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~ScopedFd() { Reset(); }

  int get() const { return fd_; }
  // The caller must close the result from here on.
  int release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) host_->Close(fd_);
    fd_ = fd;
  }

 private:
  // Not owned: it must outlive this object.
  HostFiles* host_;
  int fd_;
};

}  // namespace lapscope
