// SPDX-License-Identifier: GPL-3.0-or-later
// A target's regions as one read of its mappings describes them, so that a
// walk over thousands of mappings reads and parses them once instead of once
// per region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "process/address_window.h"
#include "process/proc_maps.h"
#include "process/process_services.h"

class CRegionMap {
 public:
  // mappings in ascending order, as /proc/PID/maps lists them.
  CRegionMap(std::vector<MappingRange> mappings, const CAddressWindow& window, uint32_t pageSize);

  // The region that holds address, exactly as a lookup in the mappings
  // read at that moment gives it; nullopt when there are no mappings.
  std::optional<MemoryRegion> RegionAt(TargetAddress address);

 private:
  std::vector<MappingRange> mappings_;  // in window order
  CAddressWindow window_;
  uint32_t pageSize_;
  size_t next_ = 0;  // the mapping that answered the last query
  TargetAddress lastAddress_ = 0;
};

// A walk answered from one CRegionMap while the handle stays open.
class CRegionMapWalk : public CRegionWalk {
 public:
  // map is nullopt when the mappings could not be read: every query fails.
  CRegionMapWalk(std::optional<CRegionMap> map, std::function<bool()> handleOpen);
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) override;

 private:
  std::optional<CRegionMap> map_;
  std::function<bool()> handleOpen_;
};
