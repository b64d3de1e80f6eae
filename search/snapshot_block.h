// A piece of target memory copied at one moment: a piece of a search
// snapshot, and the kind of record the hex view keeps for undoing an edit.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "process/target_address.h"

class CSnapshotBlock {
 public:
  // Allocates an uninitialised buffer of capacity bytes; throws
  // std::bad_alloc when the memory cannot be had.
  CSnapshotBlock(TargetAddress address, uint32_t size, uint32_t capacity)
      : address(address),
        size(size),
        data(std::make_unique_for_overwrite<uint8_t[]>(capacity)),
        capacity(capacity) {}
  // Takes over a buffer of capacity bytes.
  CSnapshotBlock(TargetAddress address, uint32_t size, std::unique_ptr<uint8_t[]> buffer,
                 uint32_t capacity)
      : address(address), size(size), data(std::move(buffer)), capacity(capacity) {}

  TargetAddress address = 0;  // where the copy starts in the target
  uint32_t size = 0;          // bytes copied
  std::unique_ptr<uint8_t[]> data;
  uint32_t capacity = 0;  // bytes of data
};
