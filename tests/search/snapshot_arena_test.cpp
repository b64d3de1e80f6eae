// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot's memory: room that follows each other, and a replaced
// snapshot's pieces handed out again only when nothing holds them.
#include "search/snapshot_arena.h"

#include <gtest/gtest.h>

namespace {

TEST(SnapshotArenaTest, RoomFollowsAndAFreedPieceIsHandedOutAgain) {
  CSnapshotArena arena;
  std::shared_ptr<uint8_t[]> first = arena.Take(100);
  std::shared_ptr<uint8_t[]> second = arena.Take(28);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second.get(), first.get() + 100);
  uint8_t* const start = first.get();

  // The blocks holding it let go: the next snapshot starts in the same memory.
  first.reset();
  second.reset();
  arena.Rewind();
  std::shared_ptr<uint8_t[]> again = arena.Take(64);
  EXPECT_EQ(again.get(), start);

  // Still held by a block: never handed out twice.
  arena.Rewind();
  std::shared_ptr<uint8_t[]> fresh = arena.Take(64);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh.get(), again.get());
  fresh[0] = 1;
  again[0] = 2;
  EXPECT_EQ(fresh[0], 1);
}

// A snapshot that stopped early lets go of the pieces none of its blocks
// holds, and keeps those that some block holds.
TEST(SnapshotArenaTest, TrimKeepsOnlyThePiecesHeld) {
  CSnapshotArena arena;
  std::shared_ptr<uint8_t[]> kept = arena.Take(CSnapshotArena::kPieceBytes);
  std::weak_ptr<uint8_t[]> dropped = arena.Take(CSnapshotArena::kPieceBytes);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(dropped.expired());  // the arena holds its pieces
  arena.Trim();
  EXPECT_TRUE(dropped.expired());
  kept[CSnapshotArena::kPieceBytes - 1] = 3;  // still mapped
  std::shared_ptr<uint8_t[]> next = arena.Take(16);
  ASSERT_TRUE(next);
  const bool inside =
      next.get() >= kept.get() && next.get() < kept.get() + CSnapshotArena::kPieceBytes;
  EXPECT_FALSE(inside);
  next[0] = 4;
  EXPECT_EQ(kept[CSnapshotArena::kPieceBytes - 1], 3);
}

}  // namespace
