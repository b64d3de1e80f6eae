// SPDX-License-Identifier: GPL-3.0-or-later
// Where a snapshot keeps its bytes: large pieces of memory that many
// snapshot blocks share, one after the other, so that taking a snapshot
// faults its pages in large steps (huge pages where the kernel gives them)
// and reads many blocks with one read. A piece lives as long as a block in
// it does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CSnapshotArena {
 public:
  static constexpr size_t kPieceBytes = 32 << 20;

  // bytes of room that follow each other; nullptr when no memory can be had.
  std::shared_ptr<uint8_t[]> Take(size_t bytes);

 private:
  std::shared_ptr<uint8_t[]> piece_;
  size_t pieceBytes_ = 0;
  size_t used_ = 0;
};
