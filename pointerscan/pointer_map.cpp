// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/pointer_map.h"

#include <algorithm>
#include <cstring>

#include "pointerscan/scan_control.h"
#include "process/process_services.h"

namespace {

// As the memory search reads: large pieces, each page alone only when the
// piece it lies in cannot be read whole.
constexpr uint32_t kPieceSize = 256 * 1024;
constexpr uint32_t kPageSize = 4096;

// The sum of all range lengths is the denominator of Build's progress.
uint64_t TotalBytes(const std::vector<AddressRange>& ranges) {
  uint64_t total = 0;
  for (const AddressRange& r : ranges) total += r.end - r.start;
  return total;
}

}  // namespace

CPointerMap::CReadableSet::CReadableSet(const std::vector<AddressRange>& ranges) : ranges_(ranges) {
  // With no ranges the defaults stay, and Contains then falls through to a search of an empty
  // vector, which finds nothing.
  if (ranges.empty()) return;
  low_ = ranges.front().start;
  high_ = ranges.back().end - 1;
}

// Each whole word is copied out with memcpy, turned into a window address by taking windowBase
// off, and kept only if it lands in readable memory; trailing bytes shorter than a word are
// skipped.
template <typename Word>
void CPointerMap::CollectPointers(std::span<const uint8_t> bytes, TargetAddress address,
                                  uint64_t windowBase, const CReadableSet& readable) {
  for (size_t i = 0; i + sizeof(Word) <= bytes.size(); i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    const TargetAddress value = uint64_t{word} - windowBase;
    if (readable.Contains(value)) pairs_.push_back({address + i, value});
  }
}

void CPointerMap::Build(CProcessHandle& process, const TargetLayout& layout, CScanControl& control,
                        int firstPercent, int lastPercent) {
  const CReadableSet readable(layout.readable);
  // At least 1, so a layout with no readable bytes does not divide by zero.
  const uint64_t total = std::max<uint64_t>(TotalBytes(layout.readable), 1);
  uint64_t done = 0;
  std::vector<uint8_t> buffer(kPieceSize);
  const auto collect = [&](uint64_t at, size_t length) {
    const std::span<const uint8_t> bytes(buffer.data(), length);
    if (layout.pointerWidth == 8) {
      CollectPointers<uint64_t>(bytes, at, layout.windowBase, readable);
    } else {
      CollectPointers<uint32_t>(bytes, at, layout.windowBase, readable);
    }
  };
  pairs_.clear();
  for (const AddressRange& range : layout.readable) {
    // Pointers are aligned to their width in the target, and the window
    // starts at a page, so window addresses are aligned alike.
    const uint64_t start =
        (range.start + layout.pointerWidth - 1) & ~uint64_t{layout.pointerWidth - 1u};
    for (uint64_t piece = start; piece < range.end; piece += kPieceSize) {
      // A cancel breaks only this range; each later range breaks at once too, and what was
      // collected is still sorted below.
      if (control.Cancelled()) break;
      const size_t length = static_cast<size_t>(std::min<uint64_t>(kPieceSize, range.end - piece));
      if (process.Read(piece, buffer.data(), length)) {
        collect(piece, length);
      } else {
        // When a whole piece cannot be read, each page is read alone so one bad page loses only
        // its own pointers; the first page may be partial: a piece at 0x1008 gives 0x1008 to
        // 0x2000, then 0x2000 onwards.
        for (uint64_t page = piece; page < piece + length;
             page = (page / kPageSize + 1) * kPageSize) {
          const size_t pageLength = static_cast<size_t>(
              std::min<uint64_t>((page / kPageSize + 1) * kPageSize, piece + length) - page);
          if (process.Read(page, buffer.data(), pageLength)) {
            collect(page, pageLength);
          }
        }
      }
      // The whole piece counts as done even when pages of it failed, so progress still reaches
      // lastPercent.
      done += length;
      control.SetPercent(firstPercent +
                         static_cast<int>((lastPercent - firstPercent) * done / total));
    }
  }
  // Sorting by value, then address, lets ForEachPointingInto find a span by lower_bound and visit
  // pointers to one value in address order.
  std::sort(pairs_.begin(), pairs_.end(), [](const PointerEntry& a, const PointerEntry& b) {
    return a.value != b.value ? a.value < b.value : a.address < b.address;
  });
  // The pairs are split into two arrays and then freed, so only the arrays remain after the build.
  values_.resize(pairs_.size());
  addresses_.resize(pairs_.size());
  for (size_t i = 0; i < pairs_.size(); ++i) {
    values_[i] = pairs_[i].value;
    addresses_[i] = pairs_[i].address;
  }
  pairs_.clear();
  pairs_.shrink_to_fit();
}
