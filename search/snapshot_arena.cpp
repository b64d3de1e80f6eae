// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/snapshot_arena.h"

#include <sys/mman.h>

#include <algorithm>

#include "search/read_buffer.h"

namespace {

// Maps a private anonymous piece; the deleter unmaps exactly the bytes mapped, and nullptr tells
// Take that no memory could be had.
std::shared_ptr<uint8_t[]> MapPiece(size_t bytes) {
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  madvise(mapped, bytes, MADV_HUGEPAGE);
  return std::shared_ptr<uint8_t[]>(static_cast<uint8_t*>(mapped),
                                    [bytes](uint8_t* piece) { munmap(piece, bytes); });
}

}  // namespace

// Pieces start at a page boundary: a room lies in its cache line as its
// offset into the piece does.
std::shared_ptr<uint8_t[]> CSnapshotArena::Take(size_t bytes, uint64_t address) {
  // The smallest offset at or after used that matches the address's place in a cache line; with
  // 64-byte lines, used 100 and address 0x1008 give 100 + (0x1008 - 100) % 64 = 136, and 136 % 64
  // = 8 = 0x1008 % 64.
  const auto start = [&](size_t used) {
    return used + static_cast<size_t>((address - used) % CReadBuffer::kLineBytes);
  };
  while (current_ < pieces_.size() && start(used_) + bytes > pieces_[current_].bytes) {
    ++current_;
    used_ = 0;
  }
  if (current_ == pieces_.size()) {
    // One line more than the room, so the shift made by start still fits in a new piece.
    const size_t pieceBytes = std::max(bytes + CReadBuffer::kLineBytes, kPieceBytes);
    std::shared_ptr<uint8_t[]> memory = MapPiece(pieceBytes);
    if (!memory) return nullptr;
    pieces_.push_back({std::move(memory), pieceBytes});
    used_ = 0;
  }
  used_ = start(used_);
  // The room shares ownership of the whole piece, so the piece stays mapped while any block holds
  // it, and use_count counts those holders.
  std::shared_ptr<uint8_t[]> room(pieces_[current_].memory, pieces_[current_].memory.get() + used_);
  used_ += bytes;
  return room;
}

void CSnapshotArena::Rewind() {
  // A count above 1 means blocks still hold the piece; only pieces held by nothing else are kept
  // to be handed out again.
  std::erase_if(pieces_, [](const Piece& piece) { return piece.memory.use_count() > 1; });
  current_ = 0;
  used_ = 0;
}

void CSnapshotArena::Trim() {
  // Pieces held only here are unmapped by their deleter; current_ at the end makes the next Take
  // map a new piece.
  std::erase_if(pieces_, [](const Piece& piece) { return piece.memory.use_count() == 1; });
  current_ = pieces_.size();
  used_ = 0;
}
