// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/pointer_scanner.h"

#include <algorithm>
#include <vector>

#include "pointerscan/pointer_map.h"
#include "pointerscan/scan_control.h"

namespace {

// Progress: reading the memory is the first part, the walk the rest.
constexpr int kReadPercent = 60;
// The walk moves progress from 60 to 95 percent; listing the chains afterwards reports nothing
// until ScanPointers sets 100.
constexpr int kWalkPercent = 95;

// The pointer places of one level, sorted by address, each once.
using Level = std::vector<PointerEntry>;

// A place reached from several nodes of the level above is kept once; std::unique keeps the first
// of each run of equal addresses.
void SortUnique(Level& level) {
  const auto byAddress = [](const PointerEntry& a, const PointerEntry& b) {
    return a.address < b.address;
  };
  std::sort(level.begin(), level.end(), byAddress);
  level.erase(std::unique(level.begin(), level.end(),
                          [](const PointerEntry& a, const PointerEntry& b) {
                            return a.address == b.address;
                          }),
              level.end());
}

class CChainWalk {
 public:
  CChainWalk(const CPointerMap& map, const TargetLayout& layout, const PointerScanParams& params,
             CScanControl& control, PointerScanResult& result)
      : map_(map), layout_(layout), params_(params), control_(control), result_(result) {}

  // Level 0 holds only the value's address, as a place with value 0. All levels are expanded
  // first, then chains are listed from static places, shallow depths first, so chainLimit cuts off
  // the deepest ones.
  void Run() {
    // levels_[i]: the non-static places that reach the value in exactly i
    // pointers; statics_[i]: the static places that do.
    levels_.assign(1, Level{PointerEntry{params_.target, 0}});
    statics_.assign(1, Level{});
    for (int depth = 1; depth <= params_.maxDepth && !control_.Cancelled(); ++depth) {
      ExpandLevel(depth);
      control_.SetPercent(kReadPercent + (kWalkPercent - kReadPercent) * depth / params_.maxDepth);
    }
    // Bounded by statics_.size(), not maxDepth, because a cancelled ExpandLevel returns without
    // adding its level.
    for (int depth = 1; depth < static_cast<int>(statics_.size()); ++depth) {
      for (const PointerEntry& place : statics_[depth]) {
        if (Stopped()) return;
        StartChain(place, depth);
      }
    }
  }

 private:
  // Every pointer whose value lies in [node - maxOffset, node] continues a chain from that node.
  // Static places end chains and are not expanded further; non-static ones form the next level,
  // except at the last depth, where no further level would be used.
  void ExpandLevel(int depth) {
    Level next;
    Level statics;
    const bool last = depth == params_.maxDepth;
    size_t visited = 0;
    for (const PointerEntry& node : levels_[depth - 1]) {
      // Cancel is checked only every 4096 nodes to keep the loop cheap.
      if ((++visited & 0xFFF) == 0 && control_.Cancelled()) return;
      // Clamped at 0 so a node near the bottom does not wrap: node 0x500 with maxOffset 0x800
      // gives low 0.
      const TargetAddress low =
          node.address > params_.maxOffset ? node.address - params_.maxOffset : 0;
      map_.ForEachPointingInto(low, node.address, [&](const PointerEntry& pointer) {
        if (layout_.StaticAt(pointer.address)) {
          statics.push_back(pointer);
        } else if (!last) {
          next.push_back(pointer);
        }
      });
    }
    SortUnique(next);
    SortUnique(statics);
    levels_.push_back(std::move(next));
    statics_.push_back(std::move(statics));
  }

  bool Stopped() {
    if (control_.Cancelled()) {
      result_.cancelled = true;
      return true;
    }
    if (result_.chains.chains.size() >= params_.chainLimit) {
      result_.limitReached = true;
      return true;
    }
    return false;
  }

  // range is never null here, since statics_ holds only places StaticAt found.
  void StartChain(const PointerEntry& place, int depth) {
    const StaticRange* range = layout_.StaticAt(place.address);
    chain_ = PointerChain{};
    chain_.module = range->module;
    chain_.baseOffset = static_cast<uint32_t>(place.address - layout_.modules[range->module].base);
    chain_.depth = static_cast<uint8_t>(depth);
    FollowDown(place.value, depth - 1);
  }

  // The pointer of the place at level+1 points to value: every place of
  // level within maxOffset above it continues the chain.
  void FollowDown(TargetAddress value, int level) {
    // The next places are those at addresses in [value, value + maxOffset]; each one's distance
    // above value is the offset, which fits in a uint16 while maxOffset stays within
    // kMaxChainOffset.
    const Level& places = levels_[level];
    auto it =
        std::lower_bound(places.begin(), places.end(), value,
                         [](const PointerEntry& e, TargetAddress v) { return e.address < v; });
    // Saturates instead of wrapping when value is near the top of the address space.
    const TargetAddress high =
        value > UINT64_MAX - params_.maxOffset ? UINT64_MAX : value + params_.maxOffset;
    // Offsets run from the static end: with depth 3, level 2 writes index 0 and level 0 writes
    // index 2, whose only place is the value's address.
    const size_t offsetIndex = chain_.depth - 1 - level;
    for (; it != places.end() && it->address <= high; ++it) {
      if (Stopped()) return;
      chain_.offsets[offsetIndex] = static_cast<uint16_t>(it->address - value);
      if (level == 0) {
        // chain_ is shared across branches and overwritten as the recursion moves on; the push
        // keeps a copy of its current offsets.
        result_.chains.chains.push_back(chain_);
      } else {
        FollowDown(it->value, level - 1);
      }
    }
  }

  const CPointerMap& map_;
  const TargetLayout& layout_;
  const PointerScanParams& params_;
  CScanControl& control_;
  PointerScanResult& result_;
  std::vector<Level> levels_;
  std::vector<Level> statics_;
  PointerChain chain_;
};

}  // namespace

// Module names are copied in layout order, so chain module indexes match layout.modules.
PointerScanResult ScanPointers(CProcessHandle& process, const TargetLayout& layout,
                               const PointerScanParams& params, CScanControl& control) {
  PointerScanResult result;
  result.chains.pointerWidth = layout.pointerWidth;
  for (const TargetModule& module : layout.modules) result.chains.modules.push_back(module.name);
  CPointerMap map;
  map.Build(process, layout, control, 0, kReadPercent);
  result.pointerCount = map.Size();
  // The walk is skipped when the build was cancelled; cancelled is then read again, since the walk
  // may also have been stopped.
  if (!control.Cancelled()) CChainWalk(map, layout, params, control, result).Run();
  result.cancelled = control.Cancelled();
  if (!result.cancelled) control.SetPercent(100);
  return result;
}
