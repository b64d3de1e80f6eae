// SPDX-License-Identifier: GPL-3.0-or-later
#include "process/target_address.h"

#include <cinttypes>
#include <cstdio>

#include "platform/number_text.h"

std::string AddressText(TargetAddress address) {
  char text[24];
  // 0x1234 gives "00001234"; 0x100000000 gives "100000000".
  std::snprintf(text, sizeof text, address > UINT32_MAX ? "%" PRIX64 : "%08" PRIX64, address);
  return text;
}

TargetAddress ParseAddressText(std::string_view text) {
  TargetAddress address = 0;
  unsigned shift = 0;
  // Reading runs from the last character back. "0x1F" puts F at shift 0 and 1 at shift 4, then
  // stops at the x, giving 0x1F. Digits beyond sixteen shift past 64 bits and are dropped.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it == 'x') break;
    const int digit = HexDigitValue(*it);
    if (digit < 0) return 0xFFFFFFFFu;
    if (shift < 64) address |= static_cast<TargetAddress>(digit) << shift;
    shift += 4;
  }
  return address;
}
