// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/number_text.h"

#include <gtest/gtest.h>

TEST(HexText, ReadsFromTheEndAndNeverRefuses) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"1F", 0x1F},
      {"1f", 0x1F},
      {"0x1f", 0x1F},
      {"x10", 0x10},
      {"0x", 0},
      {"12G4", 0xFFFFFFFF},
      {"0X1F", 0xFFFFFFFF},  // only a lower-case x ends the number
      {" 1F", 0xFFFFFFFF},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0x23456789},  // only the last eight digits count
      {"abcdef", 0xABCDEF},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHexText(c.text), c.value) << '"' << c.text << '"';
}

TEST(DecimalText, ReadsAsAtoiDoes) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"12abc", 12},
      {"  -7", -7},
      {"+5", 5},
      {"abc", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"\t\n 42x", 42},
      {"-2147483648", INT32_MIN},
      // Out of range: the nearest limit, so a range check still refuses it.
      {"4294967296", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-4294967551", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalText(c.text), c.value) << '"' << c.text << '"';
}
