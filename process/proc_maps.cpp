// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/proc_maps.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace {

// The kernel's PROCMAP_QUERY (linux/fs.h from Linux 6.11 on; the system's
// headers may be older), a stable interface.
struct ProcmapQuery {
  uint64_t size = sizeof(ProcmapQuery);
  uint64_t queryFlags = 0;  // 0: the mapping that covers queryAddress, else ENOENT
  uint64_t queryAddress = 0;
  uint64_t vmaStart = 0;
  uint64_t vmaEnd = 0;
  uint64_t vmaFlags = 0;
  uint64_t vmaPageSize = 0;
  uint64_t vmaOffset = 0;
  uint64_t inode = 0;
  uint32_t devMajor = 0;
  uint32_t devMinor = 0;
  uint32_t vmaNameSize = 0;  // 0: no name wanted
  uint32_t buildIdSize = 0;
  uint64_t vmaNameAddress = 0;
  uint64_t buildIdAddress = 0;
};
static_assert(sizeof(ProcmapQuery) == 104);
constexpr unsigned long kProcmapQuery = _IOWR('f', 17, ProcmapQuery);
constexpr uint64_t kVmaReadable = 0x01;

// Skips one field and the blanks after it.
std::string_view SkipField(std::string_view rest) {
  size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return {};
  size_t next = rest.find_first_not_of(' ', blank);
  return next == std::string_view::npos ? std::string_view{} : rest.substr(next);
}

// Reads hexadecimal digits from p on (at least one, the value within 64
// bits) and leaves p after them.
bool ParseHex(const char*& p, const char* last, uint64_t& value) {
  const char* first = p;
  value = 0;
  for (; p != last; ++p) {
    const char c = *p;
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      break;
    }
    if (value >> 60) return false;
    value = value << 4 | digit;
  }
  return p != first;
}

// The start and end, and where the permissions begin; nullopt for a line
// that is not a mapping.
std::optional<MappingRange> ParseRange(std::string_view line, size_t& permsAt) {
  MappingRange range;
  const char* p = line.data();
  const char* last = p + line.size();
  if (!ParseHex(p, last, range.start) || p == last || *p != '-') return std::nullopt;
  ++p;
  if (!ParseHex(p, last, range.end) || last - p < 4 || *p != ' ') return std::nullopt;
  if (range.end <= range.start) return std::nullopt;
  // The kernel's time pages allow reading in the process itself, but no
  // other process can read them: for a reader they are reserved.
  const bool kernelTimePages = line.ends_with("[vvar]") || line.ends_with("[vvar_vclock]");
  range.readable = p[1] == 'r' && !kernelTimePages;
  range.writable = p[2] == 'w' && !kernelTimePages;
  range.executable = p[3] == 'x' && !kernelTimePages;
  permsAt = static_cast<size_t>(p + 1 - line.data());
  return range;
}

// Calls add(line) for each line of the text.
template <typename Add>
void ForEachLine(std::string_view text, Add add) {
  while (!text.empty()) {
    size_t newline = text.find('\n');
    add(text.substr(0, newline));
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
}

}  // namespace

std::optional<MappingRange> ParseMapsLineRange(std::string_view line) {
  size_t permsAt = 0;
  return ParseRange(line, permsAt);
}

std::optional<Mapping> ParseMapsLine(std::string_view line) {
  size_t permsAt = 0;
  std::optional<MappingRange> range = ParseRange(line, permsAt);
  if (!range) return std::nullopt;
  Mapping mapping;
  static_cast<MappingRange&>(mapping) = *range;
  // perms, offset, dev and inode come before the path; the path itself may
  // hold blanks.
  std::string_view rest = line.substr(permsAt);
  for (int field = 0; field < 4; ++field) rest = SkipField(rest);
  mapping.path = std::string(rest);
  return mapping;
}

std::vector<Mapping> ParseMaps(std::string_view text) {
  std::vector<Mapping> mappings;
  ForEachLine(text, [&](std::string_view line) {
    if (std::optional<Mapping> mapping = ParseMapsLine(line))
      mappings.push_back(std::move(*mapping));
  });
  return mappings;
}

bool CReadableCover::Take(const MappingRange& mapping) {
  if (mapping.end <= covered_) return true;
  gap_ = mapping.start > covered_ || !mapping.readable;
  covered_ = mapping.end;
  return !gap_ && covered_ < end_;
}

std::optional<bool> QueryRangeReadable(int mapsFd, uint64_t address, uint64_t end) {
  for (uint64_t covered = address; covered < end;) {
    ProcmapQuery query;
    query.queryAddress = covered;
    if (ioctl(mapsFd, kProcmapQuery, &query) != 0) {
      if (errno == ENOENT) return false;  // a gap
      return std::nullopt;
    }
    if (!(query.vmaFlags & kVmaReadable) || query.vmaEnd <= covered) return false;
    covered = query.vmaEnd;
  }
  return true;
}
