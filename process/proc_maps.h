// The lines of /proc/PID/maps: "start-end perms offset dev inode   path".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One mapping of a process's address space.
struct Mapping {
  uint64_t start = 0;
  uint64_t end = 0;
  bool readable = false;
  bool writable = false;
  std::string path;  // the mapped file, a name such as "[heap]", or "" when anonymous
};

// nullopt for a line that is not a mapping.
std::optional<Mapping> ParseMapsLine(std::string_view line);

// Every mapping of the text, in its order (ascending addresses).
std::vector<Mapping> ParseMaps(std::string_view text);
