#include "engine/run_context.h"

#include <algorithm>
#include <cstring>

// The buffer holds the page and the 16 bytes after it, so a value that
// starts in the last bytes of the page is served from one read. When only
// the page itself could be read (the next page is not readable), a value
// that runs past its end fails instead of taking stale bytes.
bool CRunContext::ReadCached(void* dest, uint32_t address, uint32_t length) {
  const bool hit = pageValid && address - pageBase < pageSize;
  if (!hit) {
    pageBase = address - address % pageSize;
    pageTailValid = ReadMemory(pageBase, pageBuffer.data(), pageSize + 16);
    if (!pageTailValid && !ReadMemory(pageBase, pageBuffer.data(), pageSize)) {
      pageValid = false;
      return false;
    }
    pageValid = true;
  }
  if (!pageTailValid && address - pageBase + length > pageSize) return false;
  std::memcpy(dest, pageBuffer.data() + (address - pageBase), length);
  return true;
}

void CRunContext::UpdateCache(uint32_t address, const void* src, size_t length) {
  if (!pageValid) return;
  const uint64_t cachedEnd = uint64_t{pageBase} + pageSize + (pageTailValid ? 16 : 0);
  const uint64_t start = std::max<uint64_t>(address, pageBase);
  const uint64_t end = std::min<uint64_t>(uint64_t{address} + length, cachedEnd);
  if (start >= end) return;
  std::memcpy(pageBuffer.data() + (start - pageBase),
              static_cast<const uint8_t*>(src) + (start - address), end - start);
}
