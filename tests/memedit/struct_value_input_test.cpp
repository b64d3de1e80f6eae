// SPDX-License-Identifier: GPL-3.0-or-later
// Values typed into the struct edit pane: read by the member's type into
// little-endian bytes, or refused with a message.
#include "memedit/struct_value_input.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Little-endian bytes of value's low count bytes: Le(0x1A2B, 2) gives {0x2B, 0x1A}.
std::vector<uint8_t> Le(uint64_t value, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

// The host's own bytes of value, so the float and double cases compare against whatever
// representation memcpy copies.
template <typename T>
std::vector<uint8_t> Raw(T value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// An arrayLength of 0 marks a single value. Integer texts may carry surrounding whitespace, a plus
// sign and a 0x or 0X prefix, and a signed type takes a hex text as raw bits, so SHORT accepts
// 0xFFFF. A char text keeps its spaces and bytes as given and is padded with zeros up to
// arrayLength. An empty text for a single char writes one zero byte.
TEST(StructValueInputTest, TextsThatFitTheirTypes) {
  const struct {
    const char* type;
    std::string text;
    uint32_t arrayLength;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"byte", "255", 0, {0xFF}},
      {"BYTE", "0xff", 0, {0xFF}},
      {"byte", " +7\t", 0, {7}},
      {"word", "65535", 0, Le(0xFFFF, 2)},
      {"WORD", "0X1A2b", 0, Le(0x1A2B, 2)},
      {"dword", "4294967295", 0, Le(0xFFFFFFFF, 4)},
      {"DWORD", "0xDEADBEEF", 0, Le(0xDEADBEEF, 4)},
      {"short", "-32768", 0, Le(0x8000, 2)},
      {"SHORT", "0xFFFF", 0, Le(0xFFFF, 2)},
      {"long", "-1", 0, Le(0xFFFFFFFF, 4)},
      {"LONG", "2147483647", 0, Le(0x7FFFFFFF, 4)},
      {"int", "999", 0, Le(999, 4)},
      {"float", "1.5", 0, Raw(1.5f)},
      {"float", "-2", 0, Raw(-2.0f)},
      {"double", "1e3", 0, Raw(1000.0)},
      {"double", "+0.25", 0, Raw(0.25)},
      {"char", "A", 0, {'A'}},
      {"char", "", 0, {0}},
      {"CHAR", "HP", 8, {'H', 'P', 0, 0, 0, 0, 0, 0}},
      {"char", "12345678", 8, {'1', '2', '3', '4', '5', '6', '7', '8'}},
      {"char", " a ", 4, {' ', 'a', ' ', 0}},
      {"char", "\x83\x65", 2, {0x83, 0x65}},  // テ in CP932
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    std::string message;
    EXPECT_TRUE(StructValueFromText(c.type, c.text, c.arrayLength, bytes, message))
        << c.type << " " << c.text << ": " << message;
    EXPECT_EQ(bytes, c.bytes) << c.type << " " << c.text;
  }
}

// Each message quotes the text and the type as spelled. Integer types give their decimal range and
// a hex range from 0x0 to all ones, and floating types give examples; 1e39 is beyond float's range
// and inf is refused. char gives its byte limit, which is 1 when arrayLength is 0. Any other type
// is reported as not enterable.
TEST(StructValueInputTest, TextsThatDoNotFitAreRefusedWithAMessage) {
  const struct {
    const char* type;
    std::string text;
    uint32_t arrayLength;
    std::string message;
  } cases[] = {
      {"byte", "256", 0, "「256」は byte の値になりません(0～255、または 0x0～0xFF)。"},
      {"byte", "-1", 0, "「-1」は byte の値になりません(0～255、または 0x0～0xFF)。"},
      {"WORD", "0x10000", 0, "「0x10000」は WORD の値になりません(0～65535、または 0x0～0xFFFF)。"},
      {"short", "32768", 0,
       "「32768」は short の値になりません(-32768～32767、または 0x0～0xFFFF)。"},
      {"long", "-2147483649", 0,
       "「-2147483649」は long の値になりません(-2147483648～2147483647、または "
       "0x0～0xFFFFFFFF)。"},
      {"int", "", 0,
       "「」は int の値になりません(-2147483648～2147483647、または 0x0～0xFFFFFFFF)。"},
      {"int", "12a", 0,
       "「12a」は int の値になりません(-2147483648～2147483647、または 0x0～0xFFFFFFFF)。"},
      {"int", "1.5", 0,
       "「1.5」は int の値になりません(-2147483648～2147483647、または 0x0～0xFFFFFFFF)。"},
      {"DWORD", "-0x1", 0,
       "「-0x1」は DWORD の値になりません(0～4294967295、または 0x0～0xFFFFFFFF)。"},
      {"dword", "0x", 0,
       "「0x」は dword の値になりません(0～4294967295、または 0x0～0xFFFFFFFF)。"},
      {"dword", "99999999999999999999999", 0,
       "「99999999999999999999999」は dword の値になりません(0～4294967295、または "
       "0x0～0xFFFFFFFF)。"},
      {"float", "abc", 0, "「abc」は float の値になりません(例: 1.5、-2、1e3)。"},
      {"float", "1e39", 0, "「1e39」は float の値になりません(例: 1.5、-2、1e3)。"},
      {"double", "inf", 0, "「inf」は double の値になりません(例: 1.5、-2、1e3)。"},
      {"double", "", 0, "「」は double の値になりません(例: 1.5、-2、1e3)。"},
      {"char", "AB", 0, "文字列が長すぎます(1 バイトまで)。"},
      {"CHAR", "123456789", 8, "文字列が長すぎます(8 バイトまで)。"},
      {"Record", "1", 0, "型「Record」の値は入力できません。"},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so the check proves that a refusal empties the output instead of leaving
    // old bytes.
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string message;
    EXPECT_FALSE(StructValueFromText(c.type, c.text, c.arrayLength, bytes, message))
        << c.type << " " << c.text;
    EXPECT_EQ(message, c.message) << c.type << " " << c.text;
    EXPECT_TRUE(bytes.empty()) << c.type << " " << c.text << ": nothing to write";
  }
}

// IsEditableStructType takes the fifteen spellings listed and refuses both a structure name and
// the mixed-case Dword.
TEST(StructValueInputTest, EveryBasicTypeIsEditable) {
  for (const char* type : {"char", "CHAR", "byte", "BYTE", "short", "SHORT", "word", "WORD", "long",
                           "LONG", "int", "dword", "DWORD", "float", "double"}) {
    EXPECT_TRUE(IsEditableStructType(type)) << type;
  }
  EXPECT_FALSE(IsEditableStructType("Record"));
  EXPECT_FALSE(IsEditableStructType("Dword"));
}

}  // namespace
