// SPDX-License-Identifier: GPL-3.0-or-later
// Every aligned pointer-sized value of a target that points into its
// readable memory, collected in one pass of large reads and sorted by the
// value pointed to, so that the pointers into any span of addresses are
// found by a binary search. Values and the addresses that hold them are
// kept as two arrays of window addresses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pointerscan/target_layout.h"

class CProcessHandle;
class CScanControl;

// A pointer stored at address, pointing to value.
struct PointerEntry {
  TargetAddress address = 0;
  TargetAddress value = 0;

  auto operator<=>(const PointerEntry&) const = default;
};

class CPointerMap {
 public:
  // Reads the readable memory of the layout. Progress goes from
  // firstPercent to lastPercent; a cancelled build leaves a partial map.
  void Build(CProcessHandle& process, const TargetLayout& layout, CScanControl& control,
             int firstPercent, int lastPercent);

  size_t Size() const { return values_.size(); }
  // Calls visit(entry) for each pointer whose value lies in [low, high].
  template <typename Visit>
  void ForEachPointingInto(TargetAddress low, TargetAddress high, Visit visit) const;

 private:
  // Whether a window address lies in readable memory: most values of a
  // target are no pointers and fall outside its lowest and highest readable
  // byte at once; the rest are looked up among the ranges.
  class CReadableSet {
   public:
    explicit CReadableSet(const std::vector<AddressRange>& ranges);
    bool Contains(TargetAddress address) const {
      if (address - low_ > high_ - low_) return false;
      auto after =
          std::upper_bound(ranges_.begin(), ranges_.end(), address,
                           [](TargetAddress a, const AddressRange& r) { return a < r.start; });
      return after != ranges_.begin() && address < (after - 1)->end;
    }

   private:
    const std::vector<AddressRange>& ranges_;
    TargetAddress low_ = 1;
    TargetAddress high_ = 0;  // the last readable byte; below low_ when there is none
  };

  template <typename Word>
  void CollectPointers(std::span<const uint8_t> bytes, TargetAddress address, uint64_t windowBase,
                       const CReadableSet& readable);

  std::vector<PointerEntry> pairs_;  // while building
  std::vector<TargetAddress> values_;
  std::vector<TargetAddress> addresses_;
};

template <typename Visit>
void CPointerMap::ForEachPointingInto(TargetAddress low, TargetAddress high, Visit visit) const {
  auto first = std::lower_bound(values_.begin(), values_.end(), low);
  for (auto it = first; it != values_.end() && *it <= high; ++it) {
    visit(PointerEntry{addresses_[static_cast<size_t>(it - values_.begin())], *it});
  }
}
