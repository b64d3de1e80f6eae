// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces of /proc the helper reads, and a descriptor that closes itself.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// text without the spaces and tabs it starts with.
inline std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == '\t' || text.front() == ' ')) text.remove_prefix(1);
  return text;
}

// Reads one number of the given base after blanks, and takes it off text;
// false when none is there.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& number, int base = 10) {
  text = SkipBlanks(text);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace ptrace_helper
