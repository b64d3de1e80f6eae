// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the target's memory the hex view holds: three pages around a
// base (the previous, the current and the next page) and, in the same
// shape, the change reference the shown bytes are compared with. Moving the
// base by one page shifts the held pages and reads only the new one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "process/target_address.h"

class CProcessHandle;

// Three consecutive pages from base - P to base + 2P, each with the flag
// that says whether its read succeeded. Addresses wrap modulo 2^64.
struct MemoryPages {
  enum Page { kPrevious = 0, kCurrent = 1, kNext = 2 };

  TargetAddress base = 0;  // the current page
  std::array<bool, 3> readable{};
  std::vector<uint8_t> bytes;  // 3 pages: previous, current, next
};

class CMemoryWindow {
 public:
  explicit CMemoryWindow(uint32_t pageSize);

  uint32_t PageSize() const { return pageSize_; }
  TargetAddress Base() const { return window_.base; }
  const MemoryPages& Pages() const { return window_; }
  const MemoryPages& Reference() const { return reference_; }

  // Brings the page that holds top into the current page. The same page:
  // all three pages are read again and the reference stays. One page
  // further or back: the pages shift and only the new one is read; the
  // reference shifts alike and takes a copy of the new page. Anything else:
  // all three pages are read and the reference becomes a copy.
  void Reread(CProcessHandle& process, TargetAddress top);
  // The reference becomes an exact copy of the window.
  void ResetReference() { reference_ = window_; }

  // Where address lies in the pages' bytes; -1 when outside the window.
  int64_t OffsetOf(TargetAddress address) const;
  // Whether address lies in a page of the window that was read.
  bool IsReadable(TargetAddress address) const;
  // The held byte (0 outside the window).
  uint8_t ByteAt(TargetAddress address) const;
  // Changes the held byte, if address lies in the window.
  void SetByte(TargetAddress address, uint8_t value);
  // Little-endian value of size bytes at address; bytes outside the window count as 0.
  uint32_t ValueAt(TargetAddress address, int size) const;

 private:
  void ReadPage(CProcessHandle& process, MemoryPages::Page page);
  void ReadAll(CProcessHandle& process);
  void ShiftBack(CProcessHandle& process);
  void ShiftOn(CProcessHandle& process);
  void CopyPageToReference(MemoryPages::Page page);

  uint32_t pageSize_;
  MemoryPages window_;
  MemoryPages reference_;
};
