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
