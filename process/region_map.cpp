#include "process/region_map.h"

#include <algorithm>
#include <utility>

namespace {

// A walk that asks the handle for every region.
class CQueryEachRegionWalk : public CRegionWalk {
 public:
  explicit CQueryEachRegionWalk(CProcessHandle& handle) : handle_(handle) {}
  std::optional<MemoryRegion> QueryRegion(uint32_t address) override {
    return handle_.QueryRegion(address);
  }

 private:
  CProcessHandle& handle_;
};

}  // namespace

std::unique_ptr<CRegionWalk> CProcessHandle::BeginRegionWalk() {
  return std::make_unique<CQueryEachRegionWalk>(*this);
}

CRegionMap::CRegionMap(std::vector<MappingRange> mappings, const CAddressWindow& window,
                       uint32_t pageSize)
    : mappings_(std::move(mappings)), window_(window), pageSize_(pageSize) {}

std::optional<MemoryRegion> CRegionMap::RegionAt(uint32_t address) const {
  if (mappings_.empty()) return std::nullopt;
  // The first mapping that does not end before address decides; the ends
  // ascend with the starts.
  const auto next = std::partition_point(
      mappings_.begin(), mappings_.end(),
      [&](const MappingRange& mapping) { return window_.EndsBefore(mapping.end, address); });
  return window_.RegionAt(address, next == mappings_.end() ? nullptr : &*next, pageSize_);
}

CRegionMapWalk::CRegionMapWalk(std::optional<CRegionMap> map, std::function<bool()> handleOpen)
    : map_(std::move(map)), handleOpen_(std::move(handleOpen)) {}

std::optional<MemoryRegion> CRegionMapWalk::QueryRegion(uint32_t address) {
  if (!map_ || !handleOpen_()) return std::nullopt;
  return map_->RegionAt(address);
}
