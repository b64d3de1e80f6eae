// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer scan: from the address of a value, walks backwards through the
// target's pointer map, level by level, to the pointers that lie in static
// places, and lists every chain from such a place down to the value.
//
// A chain of depth n is a run of pointer places a_n, ..., a_1 where a_n is
// static and the others are not, and where the pointer at a_i points at most
// maxOffset bytes below a_(i-1) (a_0 being the value's address). Every such
// chain up to maxDepth is found, shorter ones first, until chainLimit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pointerscan/pointer_chain.h"
#include "pointerscan/target_layout.h"

class CProcessHandle;
class CScanControl;

struct PointerScanParams {
  static constexpr int kDefaultDepth = 4;
  static constexpr uint32_t kDefaultMaxOffset = 0x800;
  static constexpr size_t kDefaultChainLimit = 100000;

  TargetAddress target = 0;
  int maxDepth = kDefaultDepth;            // 1 to kMaxChainDepth
  uint32_t maxOffset = kDefaultMaxOffset;  // up to kMaxChainOffset
  size_t chainLimit = kDefaultChainLimit;
};

struct PointerScanResult {
  ChainSet chains;
  size_t pointerCount = 0;    // pointers in the map
  bool limitReached = false;  // more chains exist than were kept
  bool cancelled = false;     // the chains are what was found before the stop
};

PointerScanResult ScanPointers(CProcessHandle& process, const TargetLayout& layout,
                               const PointerScanParams& params, CScanControl& control);
