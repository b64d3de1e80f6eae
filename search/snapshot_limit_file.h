// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot limit ("記憶の上限") kept between runs: the file holds the
// limit in MB, as the search window shows it, as a decimal number on one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CSearchEngine;

// The limit in bytes; nullopt when the file is missing or holds anything but
// a whole number of MB from 1 on (the caller keeps the limit it has).
std::optional<uint64_t> ReadSnapshotLimitFile(const std::string& path);
// Writes the limit in whole MB, making the file's folder when it is missing;
// false when it cannot be written.
bool WriteSnapshotLimitFile(const std::string& path, uint64_t bytes);

// For a run of the program: sets the search's limit from the file when it
// is made, and writes a limit that was changed when it goes.
class CSnapshotLimitMemory {
 public:
  CSnapshotLimitMemory(CSearchEngine& search, std::string path);
  // A limit that cannot be written is lost: the next run starts with the one before.
  ~CSnapshotLimitMemory();
  CSnapshotLimitMemory(const CSnapshotLimitMemory&) = delete;
  CSnapshotLimitMemory& operator=(const CSnapshotLimitMemory&) = delete;

 private:
  CSearchEngine& search_;
  std::string path_;
  uint64_t startLimit_;
};
