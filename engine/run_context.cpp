// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_context.h"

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
