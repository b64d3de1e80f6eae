// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/proc_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::string ProcPath(uint32_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

// Reads at most maxBytes and keeps what arrived before end of file or an error. A file that cannot
// be opened gives "". The buffer is sized up front and then shrunk to what was filled.
std::string ReadProcFile(uint32_t pid, const char* entry, size_t maxBytes) {
  int fd = open(ProcPath(pid, entry).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(maxBytes, '\0');
  size_t filled = 0;
  while (filled < maxBytes) {
    ssize_t got = read(fd, text.data() + filled, maxBytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
  }
  close(fd);
  text.resize(filled);
  return text;
}

// Reads until end of file in chunks. Unlike ReadProcFile, a read error discards the text already
// read.
std::optional<std::string> ReadWholeProcFile(uint32_t pid, const char* entry) {
  int fd = open(ProcPath(pid, entry).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[16384];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

// Looks at the ELF magic and the class byte after it: class 1 means 4-byte pointers and class 2
// means 8-byte pointers. Anything else gives nullopt.
std::optional<uint8_t> ElfPointerWidth(uint32_t pid) {
  const int fd = open(ProcPath(pid, "exe").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  unsigned char ident[5] = {};
  const ssize_t got = pread(fd, ident, sizeof ident, 0);
  close(fd);
  if (got != sizeof ident || ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' ||
      ident[3] != 'F') {
    return std::nullopt;
  }
  if (ident[4] == 1) return 4;
  if (ident[4] == 2) return 8;
  return std::nullopt;
}

// Splits on '/' only and upper-cases ASCII letters only, so "/usr/lib/libc.so.6" becomes
// "LIBC.SO.6".
std::string UpperBaseName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}
