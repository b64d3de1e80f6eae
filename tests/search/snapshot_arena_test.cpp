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

}  // namespace
