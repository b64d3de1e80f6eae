// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/game_record.h"

GameRecord theGameRecord;

namespace {

// The add is done in unsigned arithmetic, so 2147483647 wraps to -2147483648 instead of
// overflowing a signed value.
int32_t WrappingIncrement(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
}

void LevelUp(volatile GameRecord& record) {
  const uint16_t level = static_cast<uint16_t>(record.level + 1);
  record.level = level;
  record.experience = 0;
  record.maxHp = level * 100;
  record.maxMp = level * 20;
  record.power = level * 5;
  record.defence = level * 3;
}

}  // namespace

void AdvanceGameTick(volatile GameRecord& record) {
  const int32_t hp = record.hp;
  // Each field is read once into a local; an HP written below 0 from outside is set to 0.
  record.hp = hp <= 0 ? 0 : hp - 1;

  const int32_t experience = WrappingIncrement(record.experience);
  record.experience = experience;
  // Only an exact match levels up: experience set above 100 from outside keeps counting and levels
  // up only after it wraps around back to 100.
  if (experience == kExperiencePerLevel) LevelUp(record);
}
