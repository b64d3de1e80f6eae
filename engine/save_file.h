// SPDX-License-Identifier: GPL-3.0-or-later
// A file of the data save and load lines. These files live in the "save"
// folder (beside the program, or in the user's data folder for an installed
// program; see OwnFiles) and only there: a code file from a stranger
// must not be able to read or write anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The "save" folder among the program's own files.
std::string SaveFolderPath();

// The name the file system is given for cp932Name inside the save folder
// (UTF-8, relative to it), or nullopt for a name that could lead out of it:
// empty, absolute, with a ".." part, a backslash (a Windows separator in a
// code file made there) or a NUL.
std::optional<std::string> ConfinedSaveName(std::string_view cp932Name);

class CSaveFile {
 public:
  enum class Mode {
    Write,  // created if missing, not truncated
    Read,   // must exist
  };

  // Opens cp932Name inside the save folder, which is created if missing.
  // A name that ConfinedSaveName refuses, a symbolic link (the file itself,
  // a folder on the way or the save folder itself) and anything but a
  // regular file cannot be opened.
  static std::optional<CSaveFile> Open(std::string_view cp932Name, Mode mode);
  // The same in saveFolder instead of the program's own save folder.
  static std::optional<CSaveFile> OpenIn(const std::string& saveFolder, std::string_view cp932Name,
                                         Mode mode);

  CSaveFile(CSaveFile&& other) noexcept;
  CSaveFile& operator=(CSaveFile&& other) noexcept;
  CSaveFile(const CSaveFile&) = delete;
  CSaveFile& operator=(const CSaveFile&) = delete;
  ~CSaveFile();

  std::optional<uint64_t> Size() const;
  // Both are all-or-nothing from the current position.
  bool ReadAll(void* dest, size_t length);
  bool WriteAll(const void* src, size_t length);
  // Cuts or extends the file to length bytes.
  bool Resize(uint64_t length);

 private:
  explicit CSaveFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};
