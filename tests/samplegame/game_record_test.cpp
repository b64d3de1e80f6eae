// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/game_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>

namespace {

// Runs AdvanceGameTick count times in order, so a count of zero or less leaves the record
// untouched.
void Tick(GameRecord& record, int count) {
  for (int i = 0; i < count; ++i) AdvanceGameTick(record);
}

// A fresh record gains one experience per tick, so the hundredth tick reaches 100 and levels up,
// resetting experience to 0. The maxima are then level times 100, 20, 5 and 3: at level 6 that
// gives 600, 120, 30 and 18. HP has lost one per tick, 500 to 400, and the position is untouched.
TEST(GameTick, HundredTicksFromTheStartRaiseTheLevelAndRecomputeTheMaximums) {
  GameRecord record;
  Tick(record, 99);
  EXPECT_EQ(record.level, 5);
  EXPECT_EQ(record.power, 20);
  EXPECT_EQ(record.experience, 99);

  Tick(record, 1);
  EXPECT_EQ(record.level, 6);
  EXPECT_EQ(record.hp, 400);
  EXPECT_EQ(record.maxHp, 600);
  EXPECT_EQ(record.mp, 100);
  EXPECT_EQ(record.maxMp, 120);
  EXPECT_EQ(record.power, 30);
  EXPECT_EQ(record.defence, 18);
  EXPECT_EQ(record.x, 30);
  EXPECT_EQ(record.y, 25);
  EXPECT_EQ(record.experience, 0);
}

// HP drops by one per tick from 500, so it reaches 0 on tick 500 and is clamped there. By then
// five level-ups have run, giving level 10.
TEST(GameTick, FiveHundredTicksRunHpDownToZeroWhereItStays) {
  GameRecord record;
  Tick(record, 499);
  EXPECT_EQ(record.hp, 1);
  Tick(record, 1);
  EXPECT_EQ(record.hp, 0);
  EXPECT_EQ(record.level, 10);
  EXPECT_EQ(record.maxHp, 1000);
  Tick(record, 10);
  EXPECT_EQ(record.hp, 0);
}

struct HpCase {
  int32_t before;
  int32_t after;
};

// Lets gtest name each parameter by its two values in failure output.
void PrintTo(const HpCase& c, std::ostream* out) {
  *out << c.before << " to " << c.after;
}

class HpWrittenFromOutside : public testing::TestWithParam<HpCase> {};

// Any HP at or below zero, down to INT32_MIN, ends at 0, while INT32_MAX only drops by one.
TEST_P(HpWrittenFromOutside, RunsDownWithoutGoingBelowZero) {
  GameRecord record;
  record.hp = GetParam().before;
  AdvanceGameTick(record);
  EXPECT_EQ(record.hp, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Values, HpWrittenFromOutside,
                         testing::Values(HpCase{0, 0}, HpCase{1, 0}, HpCase{-5, 0},
                                         HpCase{INT32_MIN, 0}, HpCase{1000000, 999999},
                                         HpCase{INT32_MAX, INT32_MAX - 1}));

struct ExperienceCase {
  int32_t before;
  int32_t after;
  bool levelsUp;
};

// Named by its fields: the bytes gtest would print hold the struct's padding.
void PrintTo(const ExperienceCase& c, std::ostream* out) {
  *out << c.before << " to " << c.after << (c.levelsUp ? ", level up" : "");
}

class ExperienceWrittenFromOutside : public testing::TestWithParam<ExperienceCase> {};

// The level-up fires only when the incremented experience equals 100. So 99 levels up, but 100
// becomes 101, and INT32_MAX wraps to INT32_MIN.
TEST_P(ExperienceWrittenFromOutside, LevelsUpOnlyOnReachingExactlyOneHundred) {
  GameRecord record;
  record.experience = GetParam().before;
  AdvanceGameTick(record);
  EXPECT_EQ(record.experience, GetParam().after);
  EXPECT_EQ(record.level, GetParam().levelsUp ? 6 : 5);
}

INSTANTIATE_TEST_SUITE_P(Values, ExperienceWrittenFromOutside,
                         testing::Values(ExperienceCase{99, 0, true},
                                         ExperienceCase{100, 101, false},
                                         ExperienceCase{150, 151, false},
                                         ExperienceCase{-1, 0, false},
                                         ExperienceCase{INT32_MAX, INT32_MIN, false}));

// Starting at 150, experience counts up to 1150 without ever equalling 100, so the level stays at
// 5.
TEST(GameTick, ExperienceAboveOneHundredNeverLevelsUpAgain) {
  GameRecord record;
  record.experience = 150;
  Tick(record, 1000);
  EXPECT_EQ(record.level, 5);
  EXPECT_EQ(record.experience, 1150);
}

// From level 41 the maxima come from 42: 4200, 840, 210 and 126. HP just takes its usual one-point
// tick, 7 to 6, while MP and the position stay as written.
TEST(GameTick, LevelUpRecomputesFromTheLevelItFindsAndLeavesTheRestAlone) {
  GameRecord record;
  record.level = 41;
  record.hp = 7;
  record.mp = 3;
  record.x = -2;
  record.y = 9000;
  record.experience = 99;
  AdvanceGameTick(record);
  EXPECT_EQ(record.level, 42);
  EXPECT_EQ(record.maxHp, 4200);
  EXPECT_EQ(record.maxMp, 840);
  EXPECT_EQ(record.power, 210);
  EXPECT_EQ(record.defence, 126);
  EXPECT_EQ(record.hp, 6);  // a level-up never refills HP
  EXPECT_EQ(record.mp, 3);
  EXPECT_EQ(record.x, -2);
  EXPECT_EQ(record.y, 9000);
}

// 65535 plus one wraps to 0, and every maximum becomes 0. At 65534 the level reaches 65535 and
// maxHp is 6553500, still inside int32.
TEST(GameTick, LevelWrapsAsASixteenBitValue) {
  GameRecord record;
  record.level = 65535;
  record.experience = 99;
  AdvanceGameTick(record);
  EXPECT_EQ(record.level, 0);
  EXPECT_EQ(record.maxHp, 0);
  EXPECT_EQ(record.maxMp, 0);
  EXPECT_EQ(record.power, 0);
  EXPECT_EQ(record.defence, 0);

  record.level = 65534;
  record.experience = 99;
  AdvanceGameTick(record);
  EXPECT_EQ(record.level, 65535);
  EXPECT_EQ(record.maxHp, 6553500);
}

TEST(GameRecordInStaticMemory, StartsWithTheInitialValues) {
  const unsigned char expected[] = {
      5,  0, 0, 0, 0xF4, 1, 0, 0, 100, 0, 0, 0, 0xF4, 1, 0, 0, 100, 0, 0, 0,
      20, 0, 0, 0, 15,   0, 0, 0, 30,  0, 0, 0, 25,   0, 0, 0, 0,   0, 0, 0,
  };
  // Keeps the table exactly as long as the record, so a change in its layout fails the build.
  static_assert(sizeof expected == sizeof(GameRecord));
  EXPECT_EQ(0, std::memcmp(&theGameRecord, expected, sizeof expected));
}

}  // namespace
