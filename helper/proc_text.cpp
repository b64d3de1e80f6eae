// SPDX-License-Identifier: GPL-3.0-or-later
#include "helper/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ptrace_helper {

// Only a non-negative descriptor is closed, so a CFd holding -1 after a failed open, or after
// Release, closes nothing.
CFd::~CFd() {
  if (fd_ >= 0) close(fd_);
}

// The buffer is one byte larger than limit, so a file longer than limit fills it and is refused at
// the end. Reads interrupted by EINTR are retried, and any other read error gives nullopt. For
// example, with limit 4096 a 5000-byte file stops at 4097 bytes and is rejected.
std::optional<std::string> ReadText(int dirFd, const char* path, size_t limit) {
  CFd file(openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.Get() < 0) return std::nullopt;
  std::string text(limit + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t length = read(file.Get(), text.data() + got, text.size() - got);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return std::nullopt;
    if (length == 0) break;
    got += static_cast<size_t>(length);
  }
  if (got > limit) return std::nullopt;
  text.resize(got);
  return text;
}

}  // namespace ptrace_helper
