// SPDX-License-Identifier: GPL-3.0-or-later
// The game state of Brightfen and the rule that advances it by one tick.
//
// The record is one object in static memory so that its address stays the
// same for the whole run, and, since the program is linked at a fixed
// address, from one run of the same build to the next. Any field may be
// rewritten by another process at any time; the game goes on from whatever
// it finds, so the record is always reached through volatile access.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameRecord {
  uint16_t level = 5;
  int32_t hp = 500;
  int32_t mp = 100;
  int32_t maxHp = 500;
  int32_t maxMp = 100;
  int32_t power = 20;
  int32_t defence = 15;
  int32_t x = 30;
  int32_t y = 25;
  int32_t experience = 0;
};

// The layout another process sees and searches for.
static_assert(offsetof(GameRecord, level) == 0);
static_assert(offsetof(GameRecord, hp) == 4);
static_assert(offsetof(GameRecord, mp) == 8);
static_assert(offsetof(GameRecord, maxHp) == 12);
static_assert(offsetof(GameRecord, maxMp) == 16);
static_assert(offsetof(GameRecord, power) == 20);
static_assert(offsetof(GameRecord, defence) == 24);
static_assert(offsetof(GameRecord, x) == 28);
static_assert(offsetof(GameRecord, y) == 32);
static_assert(offsetof(GameRecord, experience) == 36);
static_assert(sizeof(GameRecord) == 40);

// Experience at which the level rises.
constexpr int32_t kExperiencePerLevel = 100;

// The running game's record, holding the initial values at start.
extern GameRecord theGameRecord;

// One tick: HP runs down without going below 0, experience counts up, and
// experience of exactly kExperiencePerLevel raises the level and recomputes
// the maximums. Only the changed fields are written.
void AdvanceGameTick(volatile GameRecord& record);
