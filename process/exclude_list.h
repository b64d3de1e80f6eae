// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the processes that the process selection leaves out, kept in
// "process.dat" in the program folder.
//
// The file: a little-endian int32 count N, then N entries, each an int32
// byte count L (0-259) and L bytes of the name as the system reports it
// (UTF-8 on Linux), without terminator or padding. Reading stops at the first
// entry that is cut short or has a bad length, keeping the entries before
// it; bytes after the N-th entry are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "process/process_services.h"

class CExcludeList {
 public:
  static constexpr size_t kMaxNameBytes = 259;

  // The file "process.dat" among the program's own files.
  static std::string DefaultPath();

  static CExcludeList FromBytes(std::span<const uint8_t> bytes);
  std::vector<uint8_t> ToBytes() const;

  // A missing or unreadable file gives an empty list.
  static CExcludeList Load(const std::string& path);
  // Replaces the file as a whole: a failed write leaves the old file.
  bool Save(const std::string& path) const;

  bool Contains(const std::string& name) const;
  // Appends the name, cut to kMaxNameBytes; false when it is already listed.
  bool Add(std::string name);
  void RemoveAt(size_t index);
  // The processes whose name is not on the list (exact, case-sensitive).
  std::vector<ProcessEntry> Visible(const std::vector<ProcessEntry>& processes) const;

  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
};
