// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/target_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "process/address_window.h"
#include "process/proc_files.h"
#include "process/process_services.h"

namespace {

// [start, end) of the target as window addresses. A mapping that ends right
// below the window base ends at the top of the window, whose last byte an
// end address cannot reach: that byte is left out.
AddressRange InWindow(const MappingRange& mapping, const CAddressWindow& window) {
  // A mapping ending at the window's top converts to end 0; UINT64_MAX takes its place so the
  // range is not empty.
  const TargetAddress end = window.ToWindow(mapping.end);
  return {window.ToWindow(mapping.start), end == 0 ? UINT64_MAX : end};
}

// StaticAt's binary search needs the ranges in ascending order of start.
void SortByStart(std::vector<AddressRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
}

// The path of the main module's mappings: the first mapped file named like
// the process, else the executable.
std::string_view MainModulePath(const std::vector<Mapping>& mappings, std::string_view exePath,
                                std::string_view engineExeName) {
  // Only absolute paths are considered, compared by their upper-cased base name.
  for (const Mapping& m : mappings) {
    if (!m.path.empty() && m.path[0] == '/' && UpperBaseName(m.path) == engineExeName) {
      return m.path;
    }
  }
  return exePath;
}

// readlink does not add a terminator, and a length filling the whole buffer may be truncated, so
// both that and a failure give an empty path.
std::string ExecutablePath(uint32_t pid) {
  char path[PATH_MAX];
  const ssize_t length = readlink(ProcPath(pid, "exe").c_str(), path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace

// upper_bound finds the first range starting after address; because the ranges ascend without
// overlap, only the one before it can hold it. With [0x1000,0x2000) and [0x3000,0x4000), address
// 0x2500 picks the first, is past its end and gets null.
const StaticRange* TargetLayout::StaticAt(TargetAddress address) const {
  auto after =
      std::upper_bound(statics.begin(), statics.end(), address,
                       [](TargetAddress a, const StaticRange& s) { return a < s.range.start; });
  if (after == statics.begin()) return nullptr;
  const StaticRange& candidate = *(after - 1);
  return address < candidate.range.end ? &candidate : nullptr;
}

// Linear search; the first module with that name wins.
const TargetModule* TargetLayout::FindModule(std::string_view name) const {
  for (const TargetModule& module : modules) {
    if (module.name == name) return &module;
  }
  return nullptr;
}

TargetLayout LayoutFromMappings(const std::vector<Mapping>& mappings, std::string_view exePath,
                                std::string_view engineExeName, uint8_t pointerWidth,
                                uint64_t windowBase) {
  TargetLayout layout;
  layout.pointerWidth = pointerWidth;
  layout.windowBase = windowBase;
  const CAddressWindow window(windowBase);
  std::vector<MappingRange> ranges(mappings.begin(), mappings.end());
  // Every readable mapping goes into readable, in the order InWindowOrder returns.
  for (const MappingRange& m : window.InWindowOrder(std::move(ranges))) {
    if (m.readable) layout.readable.push_back(InWindow(m, window));
  }
  const std::string_view modulePath = MainModulePath(mappings, exePath, engineExeName);
  // With no path to match, the layout has readable memory but no modules or statics.
  if (modulePath.empty()) return layout;
  std::optional<uint64_t> moduleStart;
  uint64_t moduleEnd = 0;
  std::vector<AddressRange> statics;
  for (const Mapping& m : mappings) {
    const bool ofModule = m.path == modulePath;
    // An anonymous mapping starting exactly where the last accepted one ended counts as the
    // module's data; since moduleEnd moves with each accepted mapping, several such mappings in a
    // row are all taken.
    const bool restOfData = moduleStart && m.path.empty() && m.start == moduleEnd;
    if (!ofModule && !restOfData) continue;
    if (!moduleStart) moduleStart = m.start;
    moduleEnd = m.end;
    // Only mappings that are both writable and readable become static places.
    if (m.writable && m.readable) statics.push_back(InWindow(m, window));
  }
  if (!moduleStart) return layout;
  // The module's base is the start of its first mapping; it is the only module, so every static
  // range gets index 0.
  layout.modules.push_back({UpperBaseName(modulePath), window.ToWindow(*moduleStart)});
  SortByStart(statics);
  for (const AddressRange& range : statics) layout.statics.push_back({range, 0});
  return layout;
}

std::optional<TargetLayout> ReadTargetLayout(uint32_t pid, uint64_t windowBase,
                                             std::string_view engineExeName) {
  const std::optional<uint8_t> width = ElfPointerWidth(pid);
  const std::optional<std::string> maps = ReadWholeProcFile(pid, "maps");
  // Either the ELF class or the maps file missing makes the whole layout unavailable.
  if (!width || !maps) return std::nullopt;
  return LayoutFromMappings(ParseMaps(*maps), ExecutablePath(pid), engineExeName, *width,
                            windowBase);
}

// Regions are walked upward from address 0, merging readable neighbours: readable regions at
// 0x1000 (size 0x1000) and 0x2000 become one range from 0x1000. The walk ends when a query fails,
// a region has size 0, or the next address wraps to 0.
std::vector<AddressRange> QueryReadableRanges(CProcessHandle& process) {
  std::vector<AddressRange> ranges;
  const std::unique_ptr<CRegionWalk> walk = process.BeginRegionWalk();
  for (TargetAddress address = 0;;) {
    std::optional<MemoryRegion> region = walk->QueryRegion(address);
    if (!region || region->size == 0) break;
    const TargetAddress next = region->base + region->size;  // 0 at the window's top
    // The region at the top of the window ends just short of it.
    const TargetAddress end = next == 0 ? UINT64_MAX : next;
    if (region->readable) {
      if (!ranges.empty() && ranges.back().end == region->base) {
        ranges.back().end = end;
      } else {
        ranges.push_back({region->base, end});
      }
    }
    if (next == 0) break;
    address = next;
  }
  return ranges;
}
