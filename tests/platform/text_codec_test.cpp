// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_codec.h"

#include <gtest/gtest.h>

TEST(TextCodec, RoundTripsJapaneseThroughCp932) {
  const std::string utf8 = "ｷｰﾁｪｯｸ,変数5,～";
  const auto cp932 = Utf8ToCp932(utf8);
  ASSERT_TRUE(cp932);
  // Half-width katakana are single bytes; the wave dash is 0x8160 as on Windows.
  EXPECT_EQ(static_cast<unsigned char>((*cp932)[0]), 0xB7);
  EXPECT_EQ(cp932->substr(cp932->size() - 2), "\x81\x60");
  EXPECT_EQ(Cp932ToUtf8(*cp932), utf8);
}

TEST(TextCodec, RefusesTextCp932CannotHold) {
  EXPECT_FALSE(Utf8ToCp932("emoji \xF0\x9F\x98\x80"));
  EXPECT_FALSE(Utf8ToCp932("Korean \xED\x95\x9C"));
  EXPECT_EQ(Utf8ToCp932("plain ASCII"), "plain ASCII");
}

TEST(TextCodec, ShowsUndefinedBytesAsReplacementAndGoesOn) {
  // 0x85 0x40 is an unassigned pair; 0xA0 is not a character.
  EXPECT_EQ(Cp932ToUtf8("A\x85\x40"
                        "B\xA0"
                        "C"),
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD"
            "C");
  // A lead byte at the very end.
  EXPECT_EQ(Cp932ToUtf8("Z\x82"), "Z\xEF\xBF\xBD");
  // A lead byte before a byte that cannot follow it takes only itself.
  EXPECT_EQ(Cp932ToUtf8("\x82 A\x82\x0A"), "\xEF\xBF\xBD A\xEF\xBF\xBD\n");
}
