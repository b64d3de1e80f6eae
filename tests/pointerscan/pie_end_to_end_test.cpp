// SPDX-License-Identifier: GPL-3.0-or-later
// A whole practice run on a native position-independent game (pie_game)
// whose values lie in its .bss, on its heap, in a 64 MiB mmap block and in a
// second thread's malloc arena, the last two far above 4 GiB of its base:
// 記憶 and 減った find each; codes made from the pointer scan's chains (and
// a mod[] line for the .bss) pin each across three more starts, as read
// from outside; and every writable byte of the game is reachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/code_engine.h"
#include "engine/formula_compiler.h"
#include "pointerscan/chain_code.h"
#include "pointerscan/pointer_scanner.h"
#include "pointerscan/scan_control.h"
#include "process/process_services.h"
#include "tests/support/checked_read.h"
#include "tests/support/reachable_share.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/target_process.h"

namespace {

constexpr int32_t kDecreased = 3;
const char* const kChained[] = {"mana", "power", "score"};

class CPieGame : public CTargetProcess {
 public:
  CPieGame() : CTargetProcess({}, {}, TAVREL_PIE_GAME_PATH) {}
};

std::unique_ptr<CCode> FormulaCode(const std::string& source) {
  CFormulaCompiler compiler;
  AddTypedArithmeticWords(compiler);
  auto line = std::make_unique<CFormulaLine>();
  line->source = source;
  EXPECT_TRUE(compiler.Compile(*line) && compiler.Check(line->tokens)) << source;
  compiler.Fold(*line);
  auto code = std::make_unique<CCode>();
  code->lines.push_back(std::move(line));
  return code;
}

TEST(PieEndToEndTest, EveryKindOfPlaceIsFoundPinnedAcrossRestartsAndReached) {
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CPieGame game;
  ASSERT_TRUE(game.Ready());
  CCodeEngine engine(*services, ui);
  ASSERT_TRUE(engine.Attach(game.Pid(), "PIE_GAME"));
  CProcessHandle& handle = *engine.ProcessHandle();
  ASSERT_EQ(handle.WindowBase(), game.Offered("base"));
  EXPECT_GT(game.Offered("power"), uint64_t{1} << 32) << "the mmap block lies far above the base";

  const double share = ReachableShare(game.Pid(), handle);
  std::printf("writable bytes reachable: %.1f %%\n", share * 100);
  EXPECT_EQ(share, 1.0);

  CSearchEngine& search = engine.search;
  search.SetSnapshotLimit(uint64_t{1} << 30);
  search.TakeSnapshot("0", "FFFFFFFFFFFFFFFF");  // the whole address space
  ASSERT_EQ(ui.messages.size(), 1u) << ui.messages[0];
  ASSERT_TRUE(game.Send("step"));
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(game.Pid());
  for (int tries = 0; tries < 2000 && ReadCheckedInt32(*outside, game.Offered("lives")) == 7;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SearchParams params;
  params.width = 2;
  params.format = kFormatSigned;
  params.condition = kDecreased;
  ASSERT_EQ(search.RunSearch(params, true, false), SearchOutcome::kFirstSearch);
  std::vector<uint64_t> live;
  for (const SearchHit& hit : search.Hits()) live.push_back(hit.address);
  for (const char* value : {"lives", "mana", "power", "score"}) {
    EXPECT_NE(std::find(live.begin(), live.end(), game.Offered(value)), live.end()) << value;
  }

  // A code for each value: the .bss one by mod[], the others from chains.
  std::vector<std::pair<const char*, std::unique_ptr<CCode>>> codes;
  codes.emplace_back(
      "lives", FormulaCode("mem[mod[\"pie_game\"]+0x" + HexText(game.Offered("lives")) + "]=999;"));
  std::optional<TargetLayout> layout =
      ReadTargetLayout(game.Pid(), handle.WindowBase(), "PIE_GAME");
  ASSERT_TRUE(layout);
  for (size_t i = 0; i < std::size(kChained); ++i) {
    PointerScanParams scan;
    scan.target = game.Offered(kChained[i]);
    scan.maxDepth = 1;
    CScanControl control;
    const PointerScanResult found = ScanPointers(handle, *layout, scan, control);
    PointerChain chain;
    chain.baseOffset = static_cast<uint32_t>(game.Offered("places") + 8 * i);
    chain.depth = 1;
    chain.offsets = {0x40};
    const auto& chains = found.chains.chains;
    ASSERT_NE(std::find(chains.begin(), chains.end(), chain), chains.end()) << kChained[i];
    ChainCodeParams made;
    made.value = 999;
    codes.emplace_back(kChained[i], MakeChainCode(found.chains, chain, made));
    ASSERT_TRUE(codes.back().second);
  }

  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    CPieGame again;
    ASSERT_TRUE(again.Ready());
    EXPECT_NE(again.Offered("base"), game.Offered("base"));
    ASSERT_TRUE(engine.Attach(again.Pid(), "PIE_GAME"));
    std::shared_ptr<CProcessHandle> reader = services->OpenProcess(again.Pid());
    for (auto& [value, code] : codes) {
      engine.currentRow = 0;
      ASSERT_TRUE(engine.Run(*code)) << value;
      EXPECT_EQ(ReadCheckedInt32(*reader, again.Offered(value)), 999) << value;
    }
  }
}

}  // namespace
