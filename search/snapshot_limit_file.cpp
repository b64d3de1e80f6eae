// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/snapshot_limit_file.h"

#include <utility>
#include <vector>

#include "platform/file_bytes.h"
#include "platform/program_folder.h"
#include "search/search_engine.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr size_t kMostDigits = 9;               // far beyond half of any machine's memory
constexpr size_t kMostBytes = kMostDigits + 2;  // and "\r\n"

}  // namespace

// The file holds a count of MiB as decimal digits, optionally ending in "\n" or "\r\n"; "512\r\n"
// gives 512 * 1048576 = 536870912 bytes.
std::optional<uint64_t> ReadSnapshotLimitFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, kMostBytes, bytes)) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  // Nine digits at most keep mib below 10^9, so mib * kMiB cannot overflow.
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  uint64_t mib = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    mib = mib * 10 + static_cast<uint64_t>(digit - '0');
  }
  // A count of 0 is refused, leaving the engine's own limit in place.
  if (mib == 0) return std::nullopt;
  return mib * kMiB;
}

bool WriteSnapshotLimitFile(const std::string& path, uint64_t bytes) {
  // The limit is written in whole MiB, rounded down; a limit under 1 MiB becomes "0", which the
  // reader refuses.
  const std::string line = std::to_string(bytes / kMiB) + "\n";
  return MakeParentFolders(path) &&
         ReplaceFileContents(path, {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

CSnapshotLimitMemory::CSnapshotLimitMemory(CSearchEngine& search, std::string path)
    : search_(search), path_(std::move(path)) {
  if (const std::optional<uint64_t> limit = ReadSnapshotLimitFile(path_)) {
    search_.SetSnapshotLimit(*limit);
  }
  // Taken after SetSnapshotLimit has kept the file's value in range, so an unchanged limit is not
  // written back.
  startLimit_ = search_.SnapshotLimit();
}

CSnapshotLimitMemory::~CSnapshotLimitMemory() {
  // The file is written only when the limit changed while this object lived.
  if (search_.SnapshotLimit() != startLimit_)
    WriteSnapshotLimitFile(path_, search_.SnapshotLimit());
}
