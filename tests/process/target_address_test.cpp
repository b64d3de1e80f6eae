// SPDX-License-Identifier: GPL-3.0-or-later
// How addresses are shown and read back: eight digits below 2^32, exactly as
// 32-bit addresses always were, and as many as needed above.
#include "process/target_address.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetAddressTest, TextHasEightDigitsBelowFourGiBAndTheDigitsNeededAbove) {
  const struct {
    TargetAddress address;
    const char* text;
  } cases[] = {
      {0, "00000000"},
      {0x0040B464, "0040B464"},
      {0xFFFFFFFF, "FFFFFFFF"},
      {0x100000000, "100000000"},
      {0x140003100, "140003100"},
      {0x7FFD4D5E0000, "7FFD4D5E0000"},
      {UINT64_MAX, "FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddressText(c.address), c.text);
    EXPECT_EQ(ParseAddressText(c.text), c.address) << c.text;
  }
}

TEST(TargetAddressTest, TypedTextFollowsTheHexadecimalRuleOverSixtyFourBits) {
  const struct {
    const char* text;
    TargetAddress address;
  } cases[] = {
      {"", 0},
      {"0x140003100", 0x140003100},
      {"7ffd4d5e0000", 0x7FFD4D5E0000},
      {"1FFFFFFFFFFFFFFFF", UINT64_MAX},  // only the last sixteen digits count
      {"12G4", 0xFFFFFFFF},               // any other character, as a 32-bit field gives
      {"-1", 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAddressText(c.text), c.address) << c.text;
}

}  // namespace
