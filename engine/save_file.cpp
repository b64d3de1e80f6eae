// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/program_folder.h"
#include "platform/text_codec.h"

namespace {

// A name is taken only when it stays below the save folder however the
// file system resolves it: relative, no ".." part, no backslash (a Windows
// separator in a code file made there), no NUL.
bool IsConfinedName(std::string_view utf8Name) {
  if (utf8Name.empty() || utf8Name.front() == '/') return false;
  if (utf8Name.find('\\') != std::string_view::npos) return false;
  if (utf8Name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= utf8Name.size()) {
    size_t end = utf8Name.find('/', start);
    if (end == std::string_view::npos) end = utf8Name.size();
    if (utf8Name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Opens the save folder, creating it and the folders above it when missing.
// The save folder itself must not be a symbolic link either: it is opened
// relative to the folder that holds it, without following one.
int OpenSaveFolder(const std::string& saveFolder) {
  if (!MakeParentFolders(saveFolder)) return -1;
  const size_t slash = saveFolder.rfind('/');
  const std::string holder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : saveFolder.substr(0, slash);
  const std::string name = saveFolder.substr(slash == std::string::npos ? 0 : slash + 1);
  const int parent = open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return -1;
  int folder = -1;
  if (mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST)
    folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(parent);
  return folder;
}

// Enters the folders that name passes through, one at a time and never
// through a symbolic link, so that a link to a folder placed in the save
// folder cannot lead out of it. Takes over folder (closing it) and returns
// the folder that holds the last part, which is left in name; -1 when a
// part cannot be entered.
int EnterFolders(int folder, std::string& name) {
  for (size_t slash; folder >= 0 && (slash = name.find('/')) != std::string::npos;) {
    const std::string part = name.substr(0, slash);
    name.erase(0, slash + 1);
    if (part.empty()) continue;
    const int inner = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(folder);
    folder = inner;
  }
  return folder;
}

}  // namespace

std::string SaveFolderPath() {
  return OwnFiles().saveFolder;
}

std::optional<std::string> ConfinedSaveName(std::string_view cp932Name) {
  if (cp932Name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string name = Cp932ToUtf8(cp932Name);
  if (!IsConfinedName(name)) return std::nullopt;
  return name;
}

std::optional<CSaveFile> CSaveFile::Open(std::string_view cp932Name, Mode mode) {
  return OpenIn(SaveFolderPath(), cp932Name, mode);
}

std::optional<CSaveFile> CSaveFile::OpenIn(const std::string& saveFolder,
                                           std::string_view cp932Name, Mode mode) {
  std::optional<std::string> confined = ConfinedSaveName(cp932Name);
  if (!confined) return std::nullopt;
  std::string& name = *confined;

  const int folder = EnterFolders(OpenSaveFolder(saveFolder), name);
  if (folder < 0) return std::nullopt;
  // Non-blocking, so that a FIFO placed there cannot hang the run; it is
  // refused below anyway.
  const int flags =
      (mode == Mode::Write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = openat(folder, name.c_str(), flags, 0666);
  close(folder);
  if (fd < 0) return std::nullopt;
  CSaveFile file(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return std::nullopt;
  return file;
}

CSaveFile::CSaveFile(CSaveFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CSaveFile& CSaveFile::operator=(CSaveFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

CSaveFile::~CSaveFile() {
  if (fd_ >= 0) close(fd_);
}

std::optional<uint64_t> CSaveFile::Size() const {
  struct stat status {};
  if (fstat(fd_, &status) != 0) return std::nullopt;
  return static_cast<uint64_t>(status.st_size);
}

bool CSaveFile::ReadAll(void* dest, size_t length) {
  auto* bytes = static_cast<char*>(dest);
  while (length > 0) {
    const ssize_t got = read(fd_, bytes, length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    length -= static_cast<size_t>(got);
  }
  return true;
}

bool CSaveFile::WriteAll(const void* src, size_t length) {
  auto* bytes = static_cast<const char*>(src);
  while (length > 0) {
    const ssize_t put = write(fd_, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

bool CSaveFile::Resize(uint64_t length) {
  return ftruncate(fd_, static_cast<off_t>(length)) == 0;
}
