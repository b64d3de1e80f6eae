// SPDX-License-Identifier: GPL-3.0-or-later
// A piece of target memory copied at one moment: a piece of a search
// snapshot, and the kind of record the hex view keeps for undoing an edit.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "process/target_address.h"

class CSnapshotBlock {
 public:
  // data: room for size bytes, perhaps in a piece of memory other blocks share.
  CSnapshotBlock(TargetAddress address, uint32_t size, std::shared_ptr<uint8_t[]> data)
      : address(address), size(size), data(std::move(data)), capacity(size) {}

  TargetAddress address = 0;  // where the copy starts in the target
  uint32_t size = 0;          // bytes copied
  std::shared_ptr<uint8_t[]> data;
  uint32_t capacity = 0;  // bytes of data
};
