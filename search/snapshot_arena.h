// SPDX-License-Identifier: GPL-3.0-or-later
// Where a snapshot keeps its bytes: large pieces of memory that many
// snapshot blocks share, one after the other, so that taking a snapshot
// faults its pages in large steps (huge pages where the kernel gives them)
// and reads many blocks with one read. A piece lives as long as a
// block in it does. The pieces of a snapshot that has been replaced are handed out again for the
// next one: their pages are there already, and likely still in the processor's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CSnapshotArena {
 public:
  static constexpr size_t kPieceBytes = 32 << 20;

  // bytes of room that follow each other, for the bytes at address: the room
  // lies as far into a cache line as the address (see CReadBuffer), right
  // after the room taken before when that lies so. nullptr when no memory
  // can be had.
  std::shared_ptr<uint8_t[]> Take(size_t bytes, uint64_t address);
  // Hands out the pieces from the start again, keeping those that nothing
  // else holds any more.
  void Rewind();
  // Lets go of the pieces that nothing taken from them holds any more; the
  // next room comes from a new piece.
  void Trim();

 private:
  struct Piece {
    std::shared_ptr<uint8_t[]> memory;
    size_t bytes = 0;
  };
  std::vector<Piece> pieces_;
  size_t current_ = 0;  // the piece room is taken from
  size_t used_ = 0;     // bytes of it taken
};
