// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/status_rows.h"

#include <gtest/gtest.h>

namespace {

// Reduces each row to its top and text, so a whole list compares in one EXPECT_EQ and a failure
// prints every pair.
std::vector<std::pair<int, std::string>> TopsAndTexts(const GameRecord& record) {
  std::vector<std::pair<int, std::string>> rows;
  for (const StatusRow& row : StatusRows(record)) rows.emplace_back(row.top, row.text);
  return rows;
}

TEST(StatusRows, ShowEveryFieldInItsRow) {
  GameRecord record;
  record.level = 12;
  record.hp = 345;
  record.maxHp = 1200;
  record.mp = 67;
  record.maxMp = 240;
  record.power = 60;
  record.defence = 36;
  record.x = -4;
  record.y = 81;
  record.experience = 99;

  // Rows start at top 5 and step down by 20, one per field, in this order: level, hp, mp, power,
  // defence, position, experience.
  const std::vector<std::pair<int, std::string>> expected = {
      {5, "Lv: 12"},    {25, "HP: 345 / 1200"}, {45, "MP: 67 / 240"}, {65, "力: 60"},
      {85, "守り: 36"}, {105, "座標: -4, 81"},  {125, "経験値: 99"},
  };
  EXPECT_EQ(TopsAndTexts(record), expected);
}

TEST(StatusRows, ShowTheLevelUnsignedAndOtherFieldsSigned) {
  GameRecord record;
  // 65535 must print as written, while hp -1 and maxHp INT32_MIN keep their minus signs, so only
  // the level is shown unsigned.
  record.level = 65535;
  record.hp = -1;
  record.maxHp = INT32_MIN;
  const std::vector<StatusRow> rows = StatusRows(record);
  EXPECT_EQ(rows[0].text, "Lv: 65535");
  EXPECT_EQ(rows[1].text, "HP: -1 / -2147483648");
}

}  // namespace
