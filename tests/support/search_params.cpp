// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/search_params.h"

#include <cinttypes>
#include <cstdio>

// 24 characters hold the at most 16 hex digits of a 64-bit value plus the terminator; for example
// 0x70000000 becomes "70000000" and 0 becomes "0".
std::string HexText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIX64, address);
  return text;
}

SearchParams RangeSearchParams(int32_t width, int32_t format, int32_t condition,
                               std::optional<std::string> value, uint64_t start, uint64_t end) {
  SearchParams params;
  params.width = width;
  params.format = format;
  params.condition = condition;
  // An absent value becomes valueGiven false with an empty valueText.
  params.valueGiven = value.has_value();
  params.valueText = value.value_or("");
  // Both ends are passed as hexadecimal text, as the user would type them into the window.
  params.startText = HexText(start);
  params.endText = HexText(end);
  return params;
}
