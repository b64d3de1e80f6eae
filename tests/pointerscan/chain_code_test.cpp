// A chain as a code: the lines it is made of, what they do when run against
// a target (also while a pointer is still 0), that it is an ordinary code of
// code files, and when a chain cannot be one.
#include "pointerscan/chain_code.h"

#include <gtest/gtest.h>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "platform/text_codec.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

namespace {

constexpr uint32_t kPid = 9;
constexpr uint32_t kImage = 0x400000;
constexpr uint32_t kGlobal = 0x402010;
constexpr uint32_t kHeap = 0x10000000;
constexpr uint32_t kHp = kHeap + 0x324;  // stats at 0x300, hp at 0x24

class ChainCodeTest : public ::testing::Test {
 protected:
  ChainCodeTest() : target(services.AddProcess(kPid, "game")), engine(services, ui) {
    target.Map(kImage, 0x4000);
    target.Map(kHeap, 0x1000);
    target.PokeValue<uint32_t>(kGlobal, kHeap + 0x100);        // world
    target.PokeValue<uint32_t>(kHeap + 0x118, kHeap + 0x200);  // world+0x18 → player
    target.PokeValue<uint32_t>(kHeap + 0x230, kHeap + 0x300);  // player+0x30 → stats
    target.PokeValue<int32_t>(kHp, 100);
    EXPECT_TRUE(engine.Attach(kPid, "GAME"));
    layout.modules = {{"GAME", kImage}};
    set.modules = {"GAME"};
    chain.baseOffset = kGlobal - kImage;
    chain.depth = 3;
    chain.offsets = {0x18, 0x30, 0x24};
  }

  std::unique_ptr<CCode> Make(uint8_t width = kWidth32, uint32_t value = 999) {
    ChainCodeParams params;
    params.name = "HP";
    params.width = width;
    params.value = value;
    return MakeChainCode(layout, set, chain, params);
  }

  bool Run(CCode& code) {
    engine.currentRow = 0;
    return engine.Run(code);
  }

  CFakeProcessServices services;
  CFakeTarget& target;
  CRecordingUiServices ui;
  CCodeEngine engine;
  TargetLayout layout;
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

TEST_F(ChainCodeTest, FollowsTheChainWithTypedArithmeticAndWritesTheValue) {
  std::unique_ptr<CCode> code = Make();
  ASSERT_TRUE(code);
  EXPECT_EQ(Texts(*code), (std::vector<std::string>{
                              "val[255]=mem[0x402010];",
                              "条件:変数255 != 0x0 の時、",
                              "val[255]=mem[val[255]+0x18];",
                              "条件:変数255 != 0x0 の時、",
                              "val[255]=mem[val[255]+0x30];",
                              "条件:変数255 != 0x0 の時、",
                              "mem[val[255]+0x24]=0x3E7;",
                          }));
  EXPECT_EQ(code->name, "HP");
  EXPECT_EQ(code->activation, kActivationTimer);
  EXPECT_EQ(code->enabled, 0);

  ASSERT_TRUE(Run(*code));
  EXPECT_EQ(target.PeekValue<int32_t>(kHp), 999);
  EXPECT_EQ(target.PeekValue<uint32_t>(kHeap + 0x328), 0u) << "only 32 bits written";

  // At 8 bits only the low byte changes.
  target.PokeValue<int32_t>(kHp, 0x1234);
  std::unique_ptr<CCode> byte = Make(kWidth8, 0x1FF);
  ASSERT_TRUE(Run(*byte));
  EXPECT_EQ(target.PeekValue<int32_t>(kHp), 0x12FF);
}

TEST_F(ChainCodeTest, WaitsWithoutErrorWhileAPointerIsStillZero) {
  std::unique_ptr<CCode> code = Make();
  target.PokeValue<uint32_t>(kHeap + 0x118, 0);  // the world has no player yet
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(code->lastError, 0);
  EXPECT_EQ(target.PeekValue<int32_t>(kHp), 100);
  target.PokeValue<uint32_t>(kGlobal, 0);  // nor is there a world
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(target.PeekValue<int32_t>(kHp), 100);
}

TEST_F(ChainCodeTest, IsAnOrdinaryCodeOfCodeFiles) {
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
  EXPECT_EQ(target.PeekValue<int32_t>(kHp), 999);
}

TEST_F(ChainCodeTest, IsRefusedWhereItsFixedAddressesOr32BitReadsWouldNotHold) {
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(kPid);
  EXPECT_EQ(ChainCodeRefusal(*handle, layout, set, chain), std::nullopt);

  TargetLayout moved = layout;
  moved.windowBase = 0x555500000000;
  EXPECT_EQ(ChainCodeRefusal(*handle, moved, set, chain), "基準が0でない対象では作れません");

  TargetLayout wide = layout;
  wide.pointerWidth = 8;
  target.PokeValue<uint64_t>(kGlobal, 0x100000000ull + kHeap);  // above 4 GiB
  EXPECT_EQ(ChainCodeRefusal(*handle, wide, set, chain), "今の対象ではたどれません");
  target.PokeValue<uint64_t>(kGlobal, kHeap + 0x100);
  target.PokeValue<uint64_t>(kHeap + 0x118, kHeap + 0x200);
  target.PokeValue<uint64_t>(kHeap + 0x230, kHeap + 0x300);
  EXPECT_EQ(ChainCodeRefusal(*handle, wide, set, chain), std::nullopt);

  PointerChain elsewhere = chain;
  elsewhere.baseOffset = 0x10000;  // unmapped
  EXPECT_EQ(ChainCodeRefusal(*handle, layout, set, elsewhere), "今の対象ではたどれません");

  ChainCodeParams badVariable;
  badVariable.variable = 256;
  EXPECT_FALSE(MakeChainCode(layout, set, chain, badVariable));
}

}  // namespace
