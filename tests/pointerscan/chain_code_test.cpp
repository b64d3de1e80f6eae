// SPDX-License-Identifier: GPL-3.0-or-later
// A chain as a code: the one typed-arithmetic line it is made of, what it
// does when run on every kind of target (loaded low with 4- or 8-byte
// pointers, a Windows image above 4 GiB, a position-independent program
// counted from its base), that it waits while a pointer is still 0 or its
// module is not loaded, and that it is an ordinary code of code files.
#include "pointerscan/chain_code.h"

#include <gtest/gtest.h>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "platform/text_codec.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr uint32_t kPid = 9;

// A game whose module holds a pointer to the world, which points to the
// player, which points to the stats with the hit points at 0x24.
struct Layout {
  const char* what;
  const char* module;
  uint64_t windowBase;
  uint8_t pointerWidth;
  TargetAddress image;  // window addresses
  TargetAddress heap;
};

const Layout kLayouts[] = {
    {"loaded low, 4-byte pointers", "GAME", 0, 4, 0x400000, 0x10000000},
    {"Windows image above 4 GiB", "GAME.EXE", 0, 8, 0x140000000, 0x10000000},
    {"position independent", "HERO", 0x555500000000, 8, 0, 0x2000000},
};

class ChainCodeTest : public ::testing::TestWithParam<Layout> {
 protected:
  ChainCodeTest() : target(services.AddProcess(kPid, "game")), engine(services, ui) {
    const Layout& l = GetParam();
    target.windowBase = l.windowBase;
    target.pointerWidth = l.pointerWidth;
    target.modules[l.module] = l.image;
    target.Map(l.image, 0x4000);
    target.Map(l.heap, 0x1000);
    PokePointer(Global(), l.heap + 0x100);        // world
    PokePointer(l.heap + 0x118, l.heap + 0x200);  // world+0x18 → player
    PokePointer(l.heap + 0x230, l.heap + 0x300);  // player+0x30 → stats
    target.PokeValue<int32_t>(Hp(), 100);
    EXPECT_TRUE(engine.Attach(kPid, "GAME"));
    set.modules = {l.module};
    chain.baseOffset = 0x2010;
    chain.depth = 3;
    chain.offsets = {0x18, 0x30, 0x24};
  }

  TargetAddress Global() const { return GetParam().image + 0x2010; }
  TargetAddress Hp() const { return GetParam().heap + 0x324; }
  // A pointer as the target holds it: absolute, at its width.
  void PokePointer(TargetAddress at, TargetAddress to) {
    const uint64_t absolute = GetParam().windowBase + to;
    target.Poke(at, &absolute, GetParam().pointerWidth);
  }
  std::unique_ptr<CCode> Make(uint8_t width = kWidth32, uint32_t value = 999) {
    ChainCodeParams params;
    params.name = "HP";
    params.width = width;
    params.value = value;
    return MakeChainCode(set, chain, params);
  }
  bool Run(CCode& code) {
    engine.currentRow = 0;
    return engine.Run(code);
  }

  CFakeProcessServices services;
  CFakeTarget& target;
  CRecordingUiServices ui;
  CCodeEngine engine;
  ChainSet set;
  PointerChain chain;
};

std::vector<std::string> Texts(const CCode& code) {
  std::vector<std::string> texts;
  for (const auto& line : code.lines) {
    std::string text;
    line->GetText(text);
    texts.push_back(Cp932ToUtf8(text));
  }
  return texts;
}

TEST_P(ChainCodeTest, OneLineFollowsTheChainFromItsModuleAndWritesTheValue) {
  std::unique_ptr<CCode> code = Make();
  ASSERT_TRUE(code);
  EXPECT_EQ(Texts(*code),
            std::vector<std::string>{"mem[ptr[ptr[ptr[mod[\"" + std::string(GetParam().module) +
                                     "\"]+0x2010]+0x18]+0x30]+0x24]=0x3E7;"});
  EXPECT_EQ(code->name, "HP");
  EXPECT_EQ(code->activation, kActivationTimer);
  EXPECT_EQ(code->enabled, 0);

  ASSERT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, 0);
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 999);
  EXPECT_EQ(target.PeekValue<uint32_t>(Hp() + 4), 0u) << "only 32 bits written";

  // At 8 bits only the low byte changes.
  target.PokeValue<int32_t>(Hp(), 0x1234);
  ASSERT_TRUE(Run(*Make(kWidth8, 0x1FF)));
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 0x12FF);
}

TEST_P(ChainCodeTest, WaitsWithoutErrorWhileAPointerIsZeroOrTheModuleIsNotLoaded) {
  std::unique_ptr<CCode> code = Make();
  const TargetAddress heap = GetParam().heap;
  target.PokeValue<uint64_t>(heap + 0x118, 0);  // the world has no player yet
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, 0);
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 100);

  PokePointer(heap + 0x118, heap + 0x200);
  target.modules.clear();
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, 0);
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 100);

  // The chain leads somewhere again: the same code takes effect.
  target.modules[GetParam().module] = GetParam().image;
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 999);
}

TEST_P(ChainCodeTest, IsAnOrdinaryCodeOfCodeFiles) {
  std::vector<std::unique_ptr<CCode>> codes;
  codes.push_back(Make());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteCodeFile({}, codes, bytes));
  CodeFileContents read;
  ASSERT_EQ(ReadCodeFile(bytes, read), CodeFileStatus::kOk);
  ASSERT_EQ(read.codes.size(), 1u);
  EXPECT_EQ(Texts(*read.codes[0]), Texts(*codes[0]));
  std::vector<uint8_t> again;
  ASSERT_TRUE(WriteCodeFile({}, read.codes, again));
  EXPECT_EQ(again, bytes);
  ASSERT_TRUE(Run(*read.codes[0]));
  EXPECT_EQ(target.PeekValue<int32_t>(Hp()), 999);
}

INSTANTIATE_TEST_SUITE_P(Targets, ChainCodeTest, ::testing::ValuesIn(kLayouts));

TEST(ChainCodeRefusalTest, OnlyAChainWithoutAUsableModuleIsRefused) {
  ChainSet set;
  set.modules = {"GAME.EXE", "BAD\"NAME"};
  PointerChain chain;
  chain.depth = 2;
  EXPECT_EQ(ChainCodeRefusal(set, chain), std::nullopt);
  chain.module = 1;
  EXPECT_EQ(ChainCodeRefusal(set, chain), "チェーンのモジュールがわかりません");
  chain.module = 2;
  EXPECT_EQ(ChainCodeRefusal(set, chain), "チェーンのモジュールがわかりません");
  EXPECT_FALSE(MakeChainCode(set, chain, {}));
}

}  // namespace
