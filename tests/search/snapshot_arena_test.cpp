// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot's memory: room that follows each other, and a replaced
// snapshot's pieces handed out again only when nothing holds them.
#include "search/snapshot_arena.h"

#include <gtest/gtest.h>

#include "search/read_buffer.h"

namespace {

TEST(SnapshotArenaTest, RoomFollowsAndAFreedPieceIsHandedOutAgain) {
  CSnapshotArena arena;
  std::shared_ptr<uint8_t[]> first = arena.Take(100, 0x1000);
  std::shared_ptr<uint8_t[]> second = arena.Take(28, 0x1000 + 100);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second.get(), first.get() + 100);
  uint8_t* const start = first.get();

  // The blocks holding it let go: the next snapshot starts in the same memory.
  first.reset();
  second.reset();
  arena.Rewind();
  std::shared_ptr<uint8_t[]> again = arena.Take(64, 0);
  EXPECT_EQ(again.get(), start);

  // Still held by a block: never handed out twice.
  arena.Rewind();
  std::shared_ptr<uint8_t[]> fresh = arena.Take(64, 0);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh.get(), again.get());
  fresh[0] = 1;
  again[0] = 2;
  EXPECT_EQ(fresh[0], 1);
}

// The kernel copies a target's bytes fastest into room that lies as far
// into a cache line as they do.
TEST(SnapshotArenaTest, RoomLiesInItsCacheLineAsTheBytesDo) {
  CSnapshotArena arena;
  for (const uint64_t address : {0x400000ull, 0x400005ull, 0x40003Full, 0x140000021ull}) {
    std::shared_ptr<uint8_t[]> room = arena.Take(77, address);
    ASSERT_TRUE(room);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(room.get()) % 64, address % 64) << std::hex << address;
  }
  CReadBuffer buffer;
  buffer.Reserve(100);
  for (const uint64_t address : {0x400000ull, 0x40003Full}) {
    uint8_t* place = buffer.For(address);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(place) % 64, address % 64);
    place[99] = 1;  // inside the room asked for
  }
}

// A snapshot that stopped early lets go of the pieces none of its blocks
// holds, and keeps those that some block holds.
TEST(SnapshotArenaTest, TrimKeepsOnlyThePiecesHeld) {
  CSnapshotArena arena;
  std::shared_ptr<uint8_t[]> kept = arena.Take(CSnapshotArena::kPieceBytes, 0);
  std::weak_ptr<uint8_t[]> dropped = arena.Take(CSnapshotArena::kPieceBytes, 0);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(dropped.expired());  // the arena holds its pieces
  arena.Trim();
  EXPECT_TRUE(dropped.expired());
  kept[CSnapshotArena::kPieceBytes - 1] = 3;  // still mapped
  std::shared_ptr<uint8_t[]> next = arena.Take(16, 0);
  ASSERT_TRUE(next);
  const bool inside =
      next.get() >= kept.get() && next.get() < kept.get() + CSnapshotArena::kPieceBytes;
  EXPECT_FALSE(inside);
  next[0] = 4;
  EXPECT_EQ(kept[CSnapshotArena::kPieceBytes - 1], 3);
}

}  // namespace
