// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/reachable_share.h"

#include <memory>
#include <optional>

#include "process/proc_files.h"
#include "process/proc_maps.h"
#include "process/process_services.h"

// Adds up two totals and divides them: the bytes of writable mappings listed in the process's maps
// file, and the bytes of regions the handle's walk reports as committed and writable; for example
// 90 MiB reached out of 100 MiB writable gives 0.9.
double ReachableShare(uint32_t pid, CProcessHandle& handle) {
  uint64_t writable = 0;
  for (const Mapping& m : ParseMaps(ReadWholeProcFile(pid, "maps").value_or(""))) {
    // Mappings starting at 2^63 or above lie in the kernel's half and are not counted.
    if (m.writable && m.start < (uint64_t{1} << 63)) writable += m.end - m.start;
  }
  uint64_t reached = 0;
  const std::unique_ptr<CRegionWalk> walk = handle.BeginRegionWalk();
  // Each query starts where the previous region ended; the loop stops when QueryRegion finds
  // nothing more, or when base + size wraps round to 0 after a region that reaches the top of the
  // address space.
  for (TargetAddress address = 0;;) {
    const std::optional<MemoryRegion> region = walk->QueryRegion(address);
    if (!region) break;
    if (region->committed && region->writable) reached += region->size;
    address = region->base + region->size;
    if (address == 0) break;
  }
  return static_cast<double>(reached) / static_cast<double>(writable);
}
