// SPDX-License-Identifier: GPL-3.0-or-later
// Structures: type sizes, selection into rows, values read in each type's
// format, expanding arrays, activation, and the structure positions.
#include "memedit/struct_model.h"

#include <gtest/gtest.h>

#include "memedit/mem_edit_state.h"
#include "memedit/struct_file.h"
#include "tests/support/fake_process_services.h"

namespace {

// The top 4 GiB of the address space begin here.
constexpr uint64_t kHigh = 0xFFFFFFFF00000000;

// Start of the two fake pages the fixture maps; every poke and structure base in these tests is an
// offset from it, and reads past kBase plus two pages fail.
constexpr uint32_t kBase = 0x10000;

// Each test gets a fake process 42, a state holding an open handle to it, a small basic type table
// and two structures in the store, and the model works on that state. Members are built in
// declaration order, so services_ exists before target_ is taken from it, and state_ exists before
// model_ is bound to it.
class StructModelTest : public ::testing::Test {
 protected:
  StructModelTest() : target_(services_.AddProcess(42, "game")), model_(state_) {
    target_.Map(kBase, 2 * CFakeTarget::kPageSize);
    state_.SetProcessHandle(services_.OpenProcess(42));
    // Gives the state enough highlight ranges for the model to write its structure and selection
    // ranges by index.
    state_.highlightRanges.resize(3);
    // Type names are matched exactly, so byte and BYTE are separate entries, each with its own
    // value format.
    state_.basicTypes = {{"byte", 1},  {"BYTE", 1},  {"short", 2},  {"WORD", 2}, {"int", 4},
                         {"DWORD", 4}, {"float", 4}, {"double", 8}, {"char", 1}};
    // 1 + 2 + 4 + 3 * 2 + 5 (unknown type, 1 byte each) + 4 = 22 bytes.
    state_.structStore["Player"] = {{{"byte", "level", 1},
                                     {"short", "hp", 1},
                                     {"DWORD", "flags", 1},
                                     {"WORD", "items", 3},
                                     {"Mystery", "pad", 5},
                                     {"Inner", "inner", 1}},
                                    22};
    // Defined after Player, which refers to it: the store is consulted only when a member's type
    // is looked up, so the order of definitions does not matter.
    state_.structStore["Inner"] = {{{"int", "x", 1}}, 4};
  }

  // Turns each row into its value text, or "-" when the row has no value at all, which keeps an
  // empty text apart from a missing value.
  std::vector<std::string> Values() const {
    std::vector<std::string> values;
    for (const StructRow& row : state_.structRows)
      values.push_back(row.hasValue ? row.valueText : "-");
    return values;
  }

  CFakeProcessServices services_;
  CFakeTarget& target_;
  CMemEditState state_;
  CStructModel model_;
};

// TypeSize looks in the basic type table first, then in the structure store, and falls back to 1
// for any other name.
TEST_F(StructModelTest, TypeSizeFromBasicTypesThenStructuresElseOne) {
  EXPECT_EQ(model_.TypeSize("short"), 2u);
  EXPECT_EQ(model_.TypeSize("Inner"), 4u);
  EXPECT_EQ(model_.TypeSize("Mystery"), 1u);
  EXPECT_EQ(model_.TypeSize("SHORT"), 1u) << "names are case-sensitive";
}

// The pokes follow Player's layout: level at +0, hp at +1, flags at +3 (1 + 2) and items at +7 (1
// + 2 + 4), so each row's value can be checked.
TEST_F(StructModelTest, SelectBuildsRowsSizeAndRangeAndReadsValues) {
  target_.PokeValue<uint8_t>(kBase, 0xFF);
  target_.PokeValue<int16_t>(kBase + 1, -5);
  target_.PokeValue<uint32_t>(kBase + 3, 0xBEEF);
  target_.PokeValue<uint16_t>(kBase + 7, 0x1A);
  model_.SetBase(kBase);
  model_.Select("Player");

  EXPECT_EQ(state_.structSize, 22u);
  EXPECT_EQ(state_.structName, "Player");
  ASSERT_EQ(state_.structRows.size(), 6u);
  EXPECT_EQ(model_.SymbolText(0), "level");
  EXPECT_EQ(model_.SymbolText(3), "items[3]");
  EXPECT_TRUE(state_.structRows[3].isArray);
  EXPECT_EQ(state_.structRows[4].elementSize, 1u);
  const HighlightRange& range = state_.highlightRanges[kHighlightStruct];
  EXPECT_TRUE(range.enabled);
  EXPECT_EQ(range.start, kBase);
  // The range end is inclusive: kBase + 22 - 1.
  EXPECT_EQ(range.end, kBase + 21);
  // Lowercase byte shows decimal, while uppercase DWORD and WORD show hex. The items array row
  // shows 0x1A, the word at its first element. pad (an unknown type) and inner (a structure) get
  // no value.
  EXPECT_EQ(Values(), (std::vector<std::string>{"255", "-5", "0xBEEF", "0x1A", "-", "-"}));

  // An unknown name clears the rows but leaves the previous structName in place.
  model_.Select("Nothing");
  EXPECT_TRUE(state_.structRows.empty());
  EXPECT_EQ(state_.structName, "Player");
}

// StructValueText formats by the exact spelling of the type. Lowercase unsigned names give
// decimal, uppercase BYTE, WORD and DWORD give 0x-prefixed uppercase hex, and short, long and int
// are signed in either case. float and double print six decimals, and char stops at the first zero
// byte.
TEST_F(StructModelTest, ValueFormatsOfEveryBasicType) {
  // All bits are set, so signed types read -1 and unsigned ones their maximum.
  const uint8_t ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const float quarter = 0.25f;
  const double half = 0.5;
  const struct {
    std::string type;
    const void* bytes;
    size_t size;
    std::string text;
  } cases[] = {
      {"byte", ff, 1, "255"},
      {"BYTE", ff, 1, "0xFF"},
      {"short", ff, 2, "-1"},
      {"SHORT", ff, 2, "-1"},
      {"word", ff, 2, "65535"},
      {"WORD", ff, 2, "0xFFFF"},
      {"long", ff, 4, "-1"},
      {"LONG", ff, 4, "-1"},
      {"int", ff, 4, "-1"},
      {"dword", ff, 4, "4294967295"},
      {"DWORD", ff, 4, "0xFFFFFFFF"},
      {"float", &quarter, 4, "0.250000"},
      {"double", &half, 8, "0.500000"},
      {"char", "HP\0xy", 5, "HP"},
      {"CHAR", "AB", 2, "AB"},
      {"DWORD", ff, 1, "0xFF"},
      {"Dword", ff, 4, ""},
  };
  // The size passed, not the type's own size, decides how many bytes are formatted: DWORD over one
  // byte gives 0xFF. An unlisted spelling such as Dword gives an empty text.
  for (const auto& c : cases) {
    EXPECT_EQ(StructValueText(c.type, static_cast<const uint8_t*>(c.bytes), c.size), c.text)
        << c.type;
  }
}

TEST_F(StructModelTest, UnreadableValuesShowQuestionMarksAndNoTargetShowsNothing) {
  state_.basicTypes.push_back({"CHAR", 1});
  // 10 bytes = 2 for hp + 8 one-byte CHARs. CHAR is added to the table first, so name is a char
  // array.
  state_.structStore["S"] = {{{"short", "hp", 1}, {"CHAR", "name", 8}}, 10};
  model_.SetBase(kBase + 2 * CFakeTarget::kPageSize - 2);  // hp readable, the name not
  model_.Select("S");
  EXPECT_EQ(Values(), (std::vector<std::string>{"0", ""}));
  model_.SetBase(kBase + 2 * CFakeTarget::kPageSize);
  model_.RefreshValues(state_.ProcessHandle().get());
  EXPECT_EQ(Values(), (std::vector<std::string>{"??", ""}));
  // Without a process handle every row loses its value.
  model_.RefreshValues(nullptr);
  EXPECT_EQ(Values(), (std::vector<std::string>{"-", "-"}));
}

TEST_F(StructModelTest, ExpandedArrayElementsTakeTheOffsetAndActivateAtTheirPlace) {
  // The items elements at +7, +9 and +11 get 0x10, 0x11 and 0x12.
  for (uint16_t i = 0; i < 3; ++i) target_.PokeValue<uint16_t>(kBase + 7 + 2 * i, 0x10 + i);
  model_.SetBase(kBase);
  model_.Select("Player");

  // Expand accepts only an array row that is not yet expanded.
  EXPECT_FALSE(model_.Expand(0)) << "not an array";
  ASSERT_TRUE(model_.Expand(3));
  EXPECT_FALSE(model_.Expand(3)) << "already expanded";
  // Three element rows are inserted right after row 3, so rows 4 to 6 are the items elements at
  // level 1, and pad moves from row 4 to row 7.
  ASSERT_EQ(state_.structRows.size(), 9u);
  EXPECT_EQ(model_.SymbolText(4), "|-[0]");
  EXPECT_EQ(model_.SymbolText(6), "|-[2]");
  EXPECT_EQ(state_.structRows[5].level, 1);
  model_.RefreshValues(state_.ProcessHandle().get());
  EXPECT_EQ(state_.structRows[4].valueText, "0x10");
  EXPECT_EQ(state_.structRows[6].valueText, "0x12");

  // Element 1 lies at +7 + 1 * 2 = +9. Activating it also selects its two bytes, +9 through +10
  // inclusive.
  EXPECT_EQ(model_.Activate(5), kBase + 9);
  const HighlightRange& selection = state_.highlightRanges[kHighlightSelection];
  EXPECT_TRUE(selection.enabled);
  EXPECT_EQ(selection.start, kBase + 9);
  EXPECT_EQ(selection.end, kBase + 10);
  // pad is now at row 7, at +7 + 3 * 2 = +13.
  EXPECT_EQ(model_.Activate(7), kBase + 13) << "after the three elements";
}

TEST_F(StructModelTest, PositionsStopAtTheirLimits) {
  // Three ints give a 12-byte structure. The loop sets a base, steps once, then checks the base
  // and the inclusive struct range from base to base + 11.
  state_.structStore["Twelve"] = {{{"int", "a", 3}}, 12};
  model_.Select("Twelve");
  const struct {
    const char* what;
    uint64_t base;
    bool next;
    bool moved;
    uint64_t after;
  } cases[] = {
      {"next", 0x1000, true, true, 0x100C},
      {"next to the last record", kHigh + 0xFFFFFFF2, true, true, kHigh + 0xFFFFFFFE},
      {"next past the end", kHigh + 0xFFFFFFF4, true, false, kHigh + 0xFFFFFFF4},
      {"previous", 0x100C, false, true, 0x1000},
      {"previous to 0", 12, false, true, 0},
      {"previous below 0", 11, false, false, 11},
  };
  // NextPosition refuses a step whose new base would wrap past 2^64: kHigh + 0xFFFFFFF2 + 12 =
  // kHigh + 0xFFFFFFFE fits, but from 0xFFFFFFF4 it would wrap. PreviousPosition refuses a step
  // below zero: 12 - 12 = 0 moves, 11 - 12 does not. A refused step returns false and leaves the
  // base.
  for (const auto& c : cases) {
    model_.SetBase(c.base);
    EXPECT_EQ(c.next ? model_.NextPosition() : model_.PreviousPosition(), c.moved) << c.what;
    EXPECT_EQ(state_.structBase, c.after) << c.what;
    EXPECT_EQ(state_.highlightRanges[kHighlightStruct].start, c.after) << c.what;
    EXPECT_EQ(state_.highlightRanges[kHighlightStruct].end, c.after + 11) << c.what;
  }
}

TEST_F(StructModelTest, WithoutAStructureThePositionsStayAtTheBase) {
  // With no structure selected the size is zero and no struct range is shown. Steps of zero report
  // success and keep the base, except NextPosition at UINT64_MAX, which reports false.
  model_.SetBase(0x4000);
  EXPECT_FALSE(state_.highlightRanges[kHighlightStruct].enabled);
  EXPECT_TRUE(model_.NextPosition());
  EXPECT_TRUE(model_.PreviousPosition());
  EXPECT_EQ(state_.structBase, 0x4000u);
  model_.SetBase(0);
  EXPECT_TRUE(model_.PreviousPosition());
  model_.SetBase(UINT64_MAX);
  EXPECT_FALSE(model_.NextPosition());
  // With nothing selected, RefreshValues returns false.
  EXPECT_FALSE(model_.RefreshValues(state_.ProcessHandle().get()));
}

// A store and basic type table filled from a definition file behave as the
// Part states for any filled store.
TEST_F(StructModelTest, AStoreFromADefinitionFileFollowsThePart) {
  // Hero is used before it is defined. Party = tag 4 + heroes 2 * 4 + gold 2 = 14 bytes, and Hero
  // = hp 2 + flags 1 + level 1 = 4 bytes.
  const std::string text =
      "struct Party { char tag[4]; Hero heroes[2]; word gold; };\n"
      "struct Hero { short hp; BYTE flags; byte level; };\n";
  StructFileContents contents;
  StructFileError error;
  ASSERT_TRUE(ParseStructFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                              contents, error))
      << StructFileErrorText(error);
  // The parsed store and type table replace the fixture's.
  state_.structStore = contents.structures;
  state_.basicTypes = contents.basicTypes;
  // The zero byte ends the char text at "AB", while D stays in memory for the element rows.
  target_.Poke(kBase, "AB\0D", 4);
  target_.PokeValue<int16_t>(kBase + 4, -3);
  target_.PokeValue<uint8_t>(kBase + 6, 0xFF);
  // gold sits after both heroes: +4 + 2 * 4 = +12.
  target_.PokeValue<uint16_t>(kBase + 12, 1234);

  model_.SetBase(kBase);
  model_.Select("Party");
  EXPECT_EQ(model_.TypeSize("Hero"), 4u);
  EXPECT_EQ(state_.structSize, 4u + 2 * 4 + 2);
  // The inclusive end of 14 bytes is kBase + 13.
  EXPECT_EQ(state_.highlightRanges[kHighlightStruct].end, kBase + 13);
  // A char array shows its bytes as one text; a structure member no value.
  EXPECT_EQ(Values(), (std::vector<std::string>{"AB", "-", "1234"}));
  EXPECT_EQ(model_.SymbolText(1), "heroes[2]");
  EXPECT_EQ(model_.Activate(2), kBase + 12) << "past both heroes";

  // Expanded, the char array's row still shows the whole text and each
  // element its own byte.
  ASSERT_TRUE(model_.Expand(0));
  model_.RefreshValues(state_.ProcessHandle().get());
  // The tag row keeps "AB". Its elements show A, B, an empty text for the zero byte and D,
  // followed by heroes (no value) and gold.
  EXPECT_EQ(Values(), (std::vector<std::string>{"AB", "A", "B", "", "D", "-", "1234"}));
  // Row 4 is tag[3], at +3.
  EXPECT_EQ(model_.Activate(4), kBase + 3);

  // The base survives a new selection, which recomputes the size and range.
  model_.Select("Hero");
  EXPECT_EQ(state_.structBase, kBase);
  EXPECT_EQ(state_.structSize, 4u);
  EXPECT_EQ(state_.highlightRanges[kHighlightStruct].end, kBase + 3);
  // A base of kBase + 4 puts Hero over the first hero: hp is -3, flags is 0xFF in uppercase BYTE's
  // hex, and level is 0 in decimal.
  model_.SetBase(kBase + 4);
  model_.RefreshValues(state_.ProcessHandle().get());
  EXPECT_EQ(Values(), (std::vector<std::string>{"-3", "0xFF", "0"}));
  // A step adds Hero's 4 bytes, so the base moves to +8, and level (row 2) lies at +8 + 3 = +11.
  EXPECT_TRUE(model_.NextPosition());
  EXPECT_EQ(state_.structBase, kBase + 8);
  EXPECT_EQ(model_.RowAddress(2), kBase + 11);
}

}  // namespace
