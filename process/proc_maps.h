// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of /proc/PID/maps: "start-end perms offset dev inode   path".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where one mapping of a process's address space lies and how it may be used.
struct MappingRange {
  uint64_t start = 0;
  uint64_t end = 0;
  bool readable = false;
  bool writable = false;
  bool executable = false;

  // A mapping without any access right ("---p", "---s": reserved address
  // space, guard areas, Wine's reservations) holds no committed memory.
  bool Reserved() const { return !readable && !writable && !executable; }
};

// One mapping with what it maps.
struct Mapping : MappingRange {
  std::string path;  // the mapped file, a name such as "[heap]", or "" when anonymous
};

// nullopt for a line that is not a mapping.
std::optional<Mapping> ParseMapsLine(std::string_view line);
// The same without the path, for a look at the whole address space.
std::optional<MappingRange> ParseMapsLineRange(std::string_view line);

// Every mapping of the text, in its order (ascending addresses).
std::vector<Mapping> ParseMaps(std::string_view text);

// Whether mappings that allow reading cover [address, end) without a gap,
// decided from the mappings in ascending order: Take each until it returns
// false (the answer is known), then ask Readable.
class CReadableCover {
 public:
  CReadableCover(uint64_t address, uint64_t end) : covered_(address), end_(end) {}
  bool Take(const MappingRange& mapping);
  bool Readable() const { return !gap_ && covered_ >= end_; }

 private:
  uint64_t covered_;
  uint64_t end_;
  bool gap_ = false;
};

// The same, asked of an open maps file through the kernel's PROCMAP_QUERY (Linux 6.11
// and later), one mapping per call, without reading the whole file; nullopt
// when the kernel has no such query.
std::optional<bool> QueryRangeReadable(int mapsFd, uint64_t address, uint64_t end);
