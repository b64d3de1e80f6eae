// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/snapshot_arena.h"

#include <sys/mman.h>

#include <algorithm>

namespace {

std::shared_ptr<uint8_t[]> MapPiece(size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  madvise(mapped, bytes, MADV_HUGEPAGE);
  return std::shared_ptr<uint8_t[]>(static_cast<uint8_t*>(mapped),
                                    [bytes](uint8_t* piece) { munmap(piece, bytes); });
}

}  // namespace

std::shared_ptr<uint8_t[]> CSnapshotArena::Take(size_t bytes) {
  if (!piece_ || pieceBytes_ - used_ < bytes) {
    const size_t pieceBytes = std::max(bytes, kPieceBytes);
    std::shared_ptr<uint8_t[]> piece = MapPiece(pieceBytes);
    if (!piece) return nullptr;
    piece_ = std::move(piece);
    pieceBytes_ = pieceBytes;
    used_ = 0;
  }
  std::shared_ptr<uint8_t[]> room(piece_, piece_.get() + used_);
  used_ += bytes;
  return room;
}
