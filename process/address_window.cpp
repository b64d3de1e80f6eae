// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/address_window.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// An executable starting below this is seen at window base 0.
constexpr uint64_t k4GiB = uint64_t{1} << 32;
// Where the kernel's half of the address space begins.
constexpr uint64_t kKernelHalf = uint64_t{1} << 63;

// Whether [start, start + length) stays below 2^64.
bool FitsBelowTop(uint64_t start, size_t length) {
  // The test is written without computing start + length, which could wrap. For example, start
  // UINT64_MAX-15 with length 16 fits, while length 17 does not. Length 0 always fits.
  return length == 0 || length - 1 <= UINT64_MAX - start;
}

}  // namespace

// Only the first mapping whose path equals executablePath counts. An empty path, no match, or a
// start outside [4 GiB, kernel half) gives base 0.
CAddressWindow CAddressWindow::ForExecutable(const std::vector<Mapping>& mappings,
                                             std::string_view executablePath) {
  if (executablePath.empty()) return CAddressWindow();
  auto first = std::find_if(mappings.begin(), mappings.end(),
                            [&](const Mapping& m) { return m.path == executablePath; });
  if (first == mappings.end() || first->start < k4GiB || first->start >= kKernelHalf) {
    return CAddressWindow();
  }
  return CAddressWindow(first->start);
}

std::optional<uint64_t> CAddressWindow::ToAbsolute(TargetAddress address, size_t length) const {
  const uint64_t absolute = base_ + address;
  // Both the window address and the absolute one must fit. For example, base 0, address
  // UINT64_MAX-3 and length 8 fail, since 7 > 3.
  if (!FitsBelowTop(address, length) || !FitsBelowTop(absolute, length)) return std::nullopt;
  return absolute;
}

// The input must be in ascending absolute order for partition_point. Mappings at or above the base
// are rotated to the front; those below it wrap to the window's highest addresses and so come
// last.
std::vector<MappingRange> CAddressWindow::InWindowOrder(std::vector<MappingRange> mappings) const {
  std::erase_if(mappings, [](const MappingRange& m) { return m.start >= kKernelHalf; });
  const auto fromBase = std::partition_point(
      mappings.begin(), mappings.end(), [&](const MappingRange& m) { return m.start < base_; });
  std::rotate(mappings.begin(), fromBase, mappings.end());
  return mappings;
}

MemoryRegion CAddressWindow::RegionAt(TargetAddress address, const MappingRange* next,
                                      uint32_t pageSize) const {
  MemoryRegion region;
  // The region starts at the page holding the address; for example, 0x1234 with 0x1000 pages gives
  // 0x1000.
  region.base = address - address % pageSize;
  TargetAddress last = UINT64_MAX;
  // If next already covers the address, the region ends with that mapping and takes its rights. If
  // next lies ahead, the region is the free gap up to next. With no next, the region runs to the
  // window's end.
  if (next && ToWindow(next->start) <= address) {
    last = ToWindow(next->end - 1);
    region.committed = !next->Reserved();
    region.readable = next->readable;
    region.writable = next->writable;
  } else if (next) {
    last = ToWindow(next->start) - 1;
  }
  const uint64_t beyondBase = last - region.base;
  // From base 0 to UINT64_MAX the size would overflow to 0, so that region stops one page short.
  region.size = beyondBase == UINT64_MAX ? UINT64_MAX - pageSize + 1 : beyondBase + 1;
  return region;
}

std::optional<TargetAddress> ReadPointer(CProcessHandle& process, TargetAddress address) {
  const uint64_t base = process.WindowBase();
  uint8_t bytes[8] = {};
  // The bytes are assembled little-endian at the target's pointer width, capped at 8.
  const size_t width = std::min<size_t>(process.PointerWidth(), sizeof bytes);
  if (!process.Read(address, bytes, width)) return std::nullopt;
  uint64_t pointer = 0;
  for (size_t i = 0; i < width; ++i) pointer |= uint64_t{bytes[i]} << 8 * i;
  return CAddressWindow(base).ToWindow(pointer);
}

std::string WindowBaseText(uint64_t base) {
  if (base == 0) return {};
  char hex[24];
  std::snprintf(hex, sizeof hex, "%" PRIX64, base);
  return std::string("基準 0x") + hex;
}
