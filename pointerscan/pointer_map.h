// Every aligned pointer-sized value of a target that points into its
// readable memory, collected in one pass of large reads and sorted by the
// value pointed to, so that the pointers into any span of addresses are
// found by a binary search. Values and the addresses that hold them are
// kept as two arrays of window addresses, 8 bytes a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pointerscan/target_layout.h"

class CProcessHandle;
class CScanControl;

// A pointer stored at address, pointing to value.
struct PointerEntry {
  uint32_t address = 0;
  uint32_t value = 0;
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
  void ForEachPointingInto(uint32_t low, uint32_t high, Visit visit) const;

 private:
  // Whether a window address lies in a readable page.
  class CPageSet {
   public:
    explicit CPageSet(const std::vector<AddressRange>& ranges);
    bool Contains(uint32_t address) const {
      const uint32_t page = address >> kPageShift;
      return (bits_[page >> 6] >> (page & 63)) & 1;
    }

   private:
    static constexpr int kPageShift = 12;
    std::vector<uint64_t> bits_;
  };

  template <typename Word>
  void CollectPointers(std::span<const uint8_t> bytes, uint32_t address, uint64_t windowBase,
                       const CPageSet& readable);

  std::vector<uint64_t> pairs_;  // while building: value << 32 | address
  std::vector<uint32_t> values_;
  std::vector<uint32_t> addresses_;
};

template <typename Visit>
void CPointerMap::ForEachPointingInto(uint32_t low, uint32_t high, Visit visit) const {
  auto first = std::lower_bound(values_.begin(), values_.end(), low);
  for (auto it = first; it != values_.end() && *it <= high; ++it) {
    visit(PointerEntry{addresses_[static_cast<size_t>(it - values_.begin())], *it});
  }
}
