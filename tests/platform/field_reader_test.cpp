// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the numbers and texts typed into the editor's fields.
#include "platform/field_reader.h"

#include <gtest/gtest.h>

#include "engine/code_line.h"
#include "platform/text_codec.h"

namespace {

struct NumberCase {
  const char* text;
  int32_t value;
};

// None of these fail: text that is no hex number reads as -1, "0X" counts as no prefix, and more
// than eight digits keep only the last eight, so "123456789" gives 0x23456789.
TEST(FieldReaderTest, HexTextIsNeverRefused) {
  const NumberCase cases[] = {
      {"", 0},
      {"0x1f", 0x1F},
      {"1F", 0x1F},
      {"1f", 0x1F},
      {"12G4", -1},
      {"0X1F", -1},
      {"123456789", 0x23456789},
      {"FFFFFFFF", -1},
  };
  for (const auto& [text, value] : cases) {
    CFieldReader reader;
    EXPECT_EQ(reader.Hex(text), value) << text;
    EXPECT_FALSE(reader.Failed()) << text;
  }
}

TEST(FieldReaderTest, DecimalTextReadsLikeAtoi) {
  // As with atoi, leading blanks and a sign are taken, reading stops at the first non-digit, and
  // text without digits gives 0.
  const NumberCase cases[] = {{"", 0}, {"12abc", 12}, {"  -42", -42}, {"abc", 0}, {"+7", 7}};
  for (const auto& [text, value] : cases) {
    CFieldReader reader;
    EXPECT_EQ(reader.Decimal(text), value) << text;
    EXPECT_FALSE(reader.Failed()) << text;
  }
}

TEST(FieldReaderTest, VariableMustLieInZeroTo255) {
  struct Case {
    const char* text;
    bool refused;
    int32_t value;
  };
  // A refused value reads as 0 and records the message passed in, while "12abc" reads as 12 just
  // as Decimal would.
  const Case cases[] = {{"", false, 0},
                        {"0", false, 0},
                        {"255", false, 255},
                        {"256", true, 0},
                        {"-1", true, 0},
                        {"12abc", false, 12},
                        // Beyond 32 bits: still out of range, never wrapped into it.
                        {"4294967296", true, 0},
                        {"4294967551", true, 0}};
  for (const auto& [text, refused, value] : cases) {
    CFieldReader reader;
    EXPECT_EQ(reader.Variable(text, kMsgVariableRangeShort), value) << text;
    EXPECT_EQ(reader.Failed(), refused) << text;
    EXPECT_EQ(reader.Message(), refused ? kMsgVariableRangeShort : "") << text;
  }
}

TEST(FieldReaderTest, OperandKindsChooseTheRule) {
  CFieldReader reader;
  EXPECT_EQ(reader.Operand(LiteralHex, "10"), 0x10);
  EXPECT_EQ(reader.Operand(Address, "0x500"), 0x500);
  EXPECT_EQ(reader.Operand(LiteralDec, "-100000"), -100000);
  EXPECT_EQ(reader.Operand(Variable, "255"), 255);
  EXPECT_FALSE(reader.Failed());
  // The variable-address kind keeps the 0 to 255 rule and refuses 300 with the long message.
  EXPECT_EQ(reader.Operand(VariableAddress, "300"), 0);
  EXPECT_EQ(reader.Message(), kMsgVariableRange);
}

TEST(FieldReaderTest, FirstRefusalWinsAndLaterReadsGiveNothing) {
  CFieldReader reader;
  reader.Variable("256", kMsgVariableRange);
  // After a refusal every read returns 0 or empty text, and no later failure replaces the first
  // message.
  EXPECT_EQ(reader.Hex("1F"), 0);
  EXPECT_EQ(reader.NonEmptyText("", kPathBufferSize, kMsgNoFileName), "");
  EXPECT_EQ(reader.Message(), kMsgVariableRange);
}

TEST(FieldReaderTest, NumbersAreReadFromTheBufferOnly) {
  // 40 hex digits: only the first 31 characters fit the buffer, and of
  // those the last eight count.
  CFieldReader reader;
  EXPECT_EQ(reader.Hex("1234567890123456789012345678901234567890"), 0x45678901);
}

TEST(FieldReaderTest, TextIsCp932CutWithoutSplittingACharacter) {
  CFieldReader reader;
  // "あ" is two bytes in CP932: 3 of them do not fit 5 bytes.
  EXPECT_EQ(reader.Text("あああ", 6), Cp932("ああ"));
  // As with 6 above, a limit of 5 leaves 4 bytes for text: "a" plus one "あ" is 3, and a second "あ"
  // would make 5. Half-width ｱｲｳ take one byte each, so a limit of 3 holds two.
  EXPECT_EQ(reader.Text("aあああ", 5), Cp932("aあ"));
  EXPECT_EQ(reader.Text("ｱｲｳ", 3), Cp932("ｱｲ"));
  EXPECT_FALSE(reader.Failed());
  // NonEmptyText refuses empty text with the message it is given, even with no earlier failure.
  EXPECT_EQ(reader.NonEmptyText("", kPathBufferSize, kMsgNoFileName), "");
  EXPECT_EQ(reader.Message(), kMsgNoFileName);
}

TEST(FieldReaderTest, TextCp932CannotHoldIsRefusedNamingTheCharacter) {
  CFieldReader reader;
  EXPECT_EQ(reader.Text("ab😀c", kNameBufferSize), "");
  ASSERT_TRUE(reader.Failed());
  EXPECT_NE(reader.Message().find("「😀」"), std::string::npos) << reader.Message();
  CFieldReader numbers;
  // Decimal converts the text too, so "1€" fails rather than reading as 1.
  numbers.Decimal("1€");
  EXPECT_TRUE(numbers.Failed());
}

TEST(FieldReaderTest, FormatsOfTheFields) {
  // Addresses pad to eight upper-case digits, LiteralHex shows -1 as its 32-bit pattern, the
  // decimal kinds stay signed, and FormatHex adds no padding.
  EXPECT_EQ(FormatOperand(Address, 0x1234), "00001234");
  EXPECT_EQ(FormatOperand(LiteralHex, -1), "FFFFFFFF");
  EXPECT_EQ(FormatOperand(LiteralDec, -5), "-5");
  EXPECT_EQ(FormatOperand(Variable, 12), "12");
  EXPECT_EQ(FormatOperand(VariableAddress, 7), "7");
  EXPECT_EQ(FormatHex(0x500), "500");
}

}  // namespace
