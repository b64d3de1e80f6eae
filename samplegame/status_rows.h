// SPDX-License-Identifier: GPL-3.0-or-later
// The status screen's rows: what the window paints, and where.
#pragma once

#include <string>
#include <vector>

#include "samplegame/game_record.h"

struct StatusRow {
  int top = 0;       // pixels from the top of the client area
  std::string text;  // UTF-8
};

// Every row starts this many pixels from the left of the client area.
constexpr int kStatusRowLeft = 5;

// Level, HP, MP, power, defence, coordinates and experience, in that order,
// formatted from the record's current values.
std::vector<StatusRow> StatusRows(const volatile GameRecord& record);
