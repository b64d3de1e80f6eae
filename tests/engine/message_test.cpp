// SPDX-License-Identifier: GPL-3.0-or-later
// Message templates: marker substitution, percent signs in the user's text,
// "$n" strings from target memory, and the bounds on runaway substitution.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/message_format.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/message_reference.h"
#include "tests/support/line_builders.h"

namespace {

using namespace lines;

class MessageFormatTest : public ::testing::Test {
 protected:
  MessageFormatTest() {
    variables[1] = 50;
    variables[2] = 7;
    variables[3] = 255;
    variables[4] = -1;
    variables[123] = 9;
    for (int i = 0; i < static_cast<int>(std::size(kStrings)); ++i) {
      variables[200 + i] = 0x1000 * (i + 1);
      strings[0x1000 * (i + 1)] = kStrings[i];
    }
  }

  std::optional<std::string> Expand(std::string_view text) {
    return ExpandMessage(text, variables, [this](uint32_t address, std::string& out) {
      auto it = strings.find(address);
      if (it == strings.end()) return false;
      out = it->second;
      return true;
    });
  }

  // Strings in "memory", at the address held in variable 200 + index.
  static constexpr const char* kStrings[] = {"abc", "@1", "$201", "%d%s%n", "$203$203"};
  int32_t variables[kVariableCount] = {};
  std::map<uint32_t, std::string> strings;
};

TEST_F(MessageFormatTest, MarkersAndPercentSigns) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"HP@1 MP@2", "HP50 MP7"},
      {"@300 @x @ # $", "@300 @x @ # $"},
      {"#3 #4 @4", "FF FFFFFFFF -1"},
      {"@0012", "502"},  // at most three digits; the rest stay text
      {"@1234", "94"},
      {"@1@2@1", "50750"},
      {"$200!", "abc!"},
      // Percent signs: a doubled one becomes one at each substitution, any
      // other stays as typed, and a text without markers is not touched.
      {"100%%", "100%%"},
      {"100%% @1", "100% 50"},
      {"%%%% @1 @2", "% 50 7"},
      {"%@1", "%50"},
      {"%d%s%n%x%p%08X%.999s @1 %", "%d%s%n%x%p%08X%.999s 50 %"},
      // Substituted text is scanned again, from the second character on.
      {"x$201", "x50"},
      {"$201", "@1"},
      {"x$203 @1", "x%d%s%n 50"},
      // The trail byte of a full-width space is '@', which starts no marker.
      {"\x81\x40"
       "1=@1",
       "\x81\x40"
       "1=50"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Expand(text), std::optional<std::string>(expected)) << text;
  }
}

TEST_F(MessageFormatTest, SelfReproducingStringsStopAtTheBounds) {
  // A string that names itself keeps coming back until the substitutions
  // run out.
  variables[250] = 0x9000;
  strings[0x9000] = "$250";
  EXPECT_EQ(Expand("x$250"), std::optional<std::string>("x$250"));

  // One that grows itself fills the working text and no more.
  variables[251] = 0x9100;
  strings[0x9100] = "$251" + std::string(200, 'a');
  const std::optional<std::string> grown = Expand("x$251");
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->size(), kMaxMessageBytes);
  EXPECT_EQ(grown->substr(0, 8), "x$251aaa");
}

TEST_F(MessageFormatTest, PercentSignsJoiningTheScannedTextAreCutAtTheLimit) {
  // The text before the marker ends with a percent sign, and the string
  // brings 200 more: one run of 201 signs that the limit cuts to 96.
  variables[250] = 0x9000;
  strings[0x9000] = std::string(200, '%');
  const std::string before(4000, 'a');
  EXPECT_EQ(Expand(before + "%$250"), std::optional<std::string>(before + std::string(96, '%')));
}

TEST_F(MessageFormatTest, CutNeverSplitsATwoByteCharacter) {
  // Each substitution adds "x" and 200 times "あ" (401 bytes): byte 4096
  // would fall in the middle of a character.
  std::string block = "x";
  for (int i = 0; i < 200; ++i) block += "\x82\xA0";
  variables[250] = 0x9000;
  strings[0x9000] = block + "$250";
  const std::optional<std::string> grown = Expand("$250");
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->size(), kMaxMessageBytes - 1);
  EXPECT_EQ(grown->substr(grown->size() - 2), "\x82\xA0");
}

TEST_F(MessageFormatTest, UnreadableStringFails) {
  variables[9] = 0x7777;
  EXPECT_EQ(Expand("a$9"), std::nullopt);
  EXPECT_EQ(Expand("a@9"), std::optional<std::string>("a30583"));
}

// Random templates and strings made of the bytes that matter (markers,
// digits, percent signs, lead bytes, '@' as a trail byte), whose strings
// bring in markers again, give the same text as the plain expansion. The
// last alphabet makes runs of percent signs tens of signs long.
TEST_F(MessageFormatTest, SameTextAsThePlainExpansion) {
  std::mt19937 random(20261213);
  const std::string alphabets[] = {"@#$0123456789%%%a\x81\x82\x40", "%%%%%%$@1236",
                                   std::string(40, '%') + "$@12\x81"};
  std::string alphabet;
  auto randomText = [&](size_t maxLength) {
    std::string text(std::uniform_int_distribution<size_t>(0, maxLength)(random), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int i = 0; i < 64; ++i) variables[i] = static_cast<int32_t>(random() % 300);
  for (int round = 0; round < 400; ++round) {
    alphabet = alphabets[round % std::size(alphabets)];
    strings.clear();
    for (int address = 0; address < 300; address += 3) strings[address] = randomText(259);
    const std::string text = randomText(round % 4 == 0 ? 259 : 24);
    const auto readString = [this](uint32_t address, std::string& out) {
      auto it = strings.find(address);
      if (it == strings.end()) return false;
      out = it->second;
      return true;
    };
    ASSERT_EQ(ExpandMessage(text, variables, readString),
              message_reference::ReferenceExpandMessage(text, variables, readString))
        << testing::PrintToString(text);
  }
}

using MessageLineTest = EngineTest;

TEST_F(MessageLineTest, ShowsTheTextInTheRowOfTheCode) {
  const char text[] = "HP\x82\xA0";  // HPあ, in CP932
  target.Poke(kData, text, sizeof text);
  engine.variables[1] = 50;
  engine.variables[2] = kData;
  auto code = CodeOf(Message("@1/$2 100%%"));
  engine.currentRow = 3;
  EXPECT_TRUE(engine.Run(*code));
  EXPECT_EQ(sink.message[3], "50/HP\x82\xA0 100%");
}

TEST_F(MessageLineTest, StringsAreReadAsExactly260BytesCutAt259) {
  std::string longText(300, 'z');
  target.Poke(kData, longText.data(), longText.size());
  engine.variables[0] = kData;
  auto code = CodeOf(Message("$0"));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(sink.message[0], std::string(259, 'z'));

  // The 260 bytes must all be readable, however short the string.
  engine.variables[0] = kReadOnly + kPage - 100;
  EXPECT_FALSE(Run(*code));
  EXPECT_EQ(code->lastError, kErrMemoryRead);
  EXPECT_EQ(sink.messageCount, 1);
}

}  // namespace
