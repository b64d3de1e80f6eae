// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ui/pinned_value.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "process/process_services.h"

int32_t ReadInt32(CProcessHandle& game, TargetAddress address) {
  // Starts at -1, so a read that leaves value untouched returns -1.
  int32_t value = -1;
  game.Read(address, &value, sizeof value);
  return value;
}

void ExpectPinned(CProcessHandle& game, TargetAddress address, TargetAddress ticks,
                  int32_t pinned) {
  // First the pinning code has up to 10 s to bring the value to pinned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ReadInt32(game, address) == pinned; }, 10000));
  const int32_t startTicks = ReadInt32(game, ticks);
  int32_t lowest = pinned;
  // Then the value is sampled until the game's tick count has grown by four (at most 15 s),
  // keeping the lowest value seen.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        lowest = std::min(lowest, ReadInt32(game, address));
        return ReadInt32(game, ticks) >= startTicks + 4;
      },
      15000));
  // For example, with pinned 100 a dip to 99 between a tick and the next run of the code passes,
  // but 98 fails.
  EXPECT_GE(lowest, pinned - 1);
  // At the end the value must be back at pinned within 1 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadInt32(game, address) == pinned; }, 1000));
}
