// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/number_text.h"

#include <algorithm>
#include <cstdint>

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

namespace {

bool IsSpace(char c) {
  // The set isspace gives in the C locale: space, tab, newline, vertical tab, form feed and
  // carriage return.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

uint32_t ParseHexText(std::string_view text) {
  uint32_t value = 0;
  uint32_t place = 1;  // 16 to the power of the distance from the end, modulo 2^32
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    // Reading backwards, "0x1F" adds F and 1 then stops at 'x' with 0x1F; "12x" stops at once with
    // 0.
    if (*it == 'x') break;
    const int digit = HexDigitValue(*it);
    if (digit < 0) return 0xFFFFFFFFu;
    value += static_cast<uint32_t>(digit) * place;
    // After eight digits place wraps to 0, so earlier digits add nothing.
    place *= 16;
  }
  return value;
}

int32_t ParseDecimalText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Out-of-range numbers stop at the int32 limits, as atoi does.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Clamping at each step keeps value within 2^31, so value * 10 cannot overflow int64;
    // "-9999999999" stops at 2^31 and becomes INT32_MIN.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), limit);
  }
  return static_cast<int32_t>(negative ? -value : value);
}
