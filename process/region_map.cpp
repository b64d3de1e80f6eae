// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/region_map.h"

#include <algorithm>
#include <utility>

namespace {

// A walk that asks the handle for every region.
class CQueryEachRegionWalk : public CRegionWalk {
 public:
  explicit CQueryEachRegionWalk(CProcessHandle& handle) : handle_(handle) {}
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) override {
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
    : mappings_(window.InWindowOrder(std::move(mappings))), window_(window), pageSize_(pageSize) {}

std::optional<MemoryRegion> CRegionMap::RegionAt(TargetAddress address) {
  if (mappings_.empty()) return std::nullopt;
  // The first mapping that does not end before address decides; the ends
  // ascend with the starts. A walk asks in ascending order, so the search
  // goes on from the last answer, which makes a whole walk linear.
  const auto endsBefore = [&](const MappingRange& mapping) {
    return window_.EndsBefore(mapping, address);
  };
  if (address < lastAddress_) {
    next_ = static_cast<size_t>(
        std::partition_point(mappings_.begin(), mappings_.end(), endsBefore) - mappings_.begin());
  }
  while (next_ < mappings_.size() && endsBefore(mappings_[next_])) ++next_;
  lastAddress_ = address;
  return window_.RegionAt(address, next_ == mappings_.size() ? nullptr : &mappings_[next_],
                          pageSize_);
}

CRegionMapWalk::CRegionMapWalk(std::optional<CRegionMap> map, std::function<bool()> handleOpen)
    : map_(std::move(map)), handleOpen_(std::move(handleOpen)) {}

std::optional<MemoryRegion> CRegionMapWalk::QueryRegion(TargetAddress address) {
  if (!map_ || !handleOpen_()) return std::nullopt;
  return map_->RegionAt(address);
}
