// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/status_rows.h"

#include <cstdio>

namespace {

template <typename... Values>
StatusRow FormatRow(int top, const char* format, Values... values) {
  char text[64];
  // Text longer than 63 bytes is cut to fit the buffer, which always ends with a terminator.
  std::snprintf(text, sizeof text, format, values...);
  return {top, text};
}

}  // namespace

std::vector<StatusRow> StatusRows(const volatile GameRecord& record) {
  const int level = record.level;
  // The rows start at 5 pixels from the top and are 20 pixels apart, from 5 to 125, each formatted
  // from a field read at this moment.
  return {
      FormatRow(5, "Lv: %d", level),
      FormatRow(25, "HP: %d / %d", record.hp, record.maxHp),
      FormatRow(45, "MP: %d / %d", record.mp, record.maxMp),
      FormatRow(65, "力: %d", record.power),
      FormatRow(85, "守り: %d", record.defence),
      FormatRow(105, "座標: %d, %d", record.x, record.y),
      FormatRow(125, "経験値: %d", record.experience),
  };
}
