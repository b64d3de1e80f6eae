#include "process/address_window.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// A window must fit below the top of a 64-bit address space.
constexpr uint64_t kHighestBase = ~uint64_t{0} - CAddressWindow::kSize;

}  // namespace

CAddressWindow CAddressWindow::ForExecutable(const std::vector<Mapping>& mappings,
                                             std::string_view executablePath) {
  if (executablePath.empty()) return CAddressWindow();
  auto first = std::find_if(mappings.begin(), mappings.end(),
                            [&](const Mapping& m) { return m.path == executablePath; });
  if (first == mappings.end() || first->start < kSize || first->start > kHighestBase) {
    return CAddressWindow();
  }
  return CAddressWindow(first->start);
}

std::optional<uint64_t> CAddressWindow::ToAbsolute(uint32_t address, size_t length) const {
  if (length > kSize - address) return std::nullopt;
  return base_ + address;
}

MemoryRegion CAddressWindow::RegionAt(uint32_t address, const MappingRange* next,
                                      uint32_t pageSize) const {
  MemoryRegion region;
  region.base = address - address % pageSize;
  const uint64_t absolute = base_ + address;
  uint64_t end = base_ + kSize;
  if (next && next->start <= absolute) {
    end = next->end;
    region.committed = !next->Reserved();
    region.readable = next->readable;
    region.writable = next->writable;
  } else if (next) {
    end = next->start;
  }
  // A gap over all of the window would be 4 GiB long, which a 32-bit size
  // cannot hold: its last page is then left to the next query.
  const uint64_t size = std::min(end, base_ + kSize) - (base_ + region.base);
  region.size = static_cast<uint32_t>(std::min(size, kSize - pageSize));
  return region;
}

std::optional<uint32_t> ReadPointer(CProcessHandle& process, uint32_t address) {
  const uint64_t base = process.WindowBase();
  uint8_t bytes[8] = {};
  const size_t width = base == 0 ? 4 : 8;
  if (!process.Read(address, bytes, width)) return std::nullopt;
  uint64_t pointer = 0;
  for (size_t i = 0; i < width; ++i) pointer |= uint64_t{bytes[i]} << 8 * i;
  return WindowAddress(base, pointer);
}

std::string WindowBaseText(uint64_t base) {
  if (base == 0) return {};
  char hex[24];
  std::snprintf(hex, sizeof hex, "%" PRIX64, base);
  return std::string("基準 0x") + hex;
}
