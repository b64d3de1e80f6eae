// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces of /proc the helper reads, and a descriptor that closes itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ptrace_helper {

// Closes its descriptor when it goes out of scope.
class CFd {
 public:
  explicit CFd(int fd) : fd_(fd) {}
  ~CFd();
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The text of the file at path, relative to dirFd (AT_FDCWD for an absolute
// path), without following a symbolic link at its end; nullopt when it
// cannot be read or holds more than limit bytes.
std::optional<std::string> ReadText(int dirFd, const char* path, size_t limit);

}  // namespace ptrace_helper
