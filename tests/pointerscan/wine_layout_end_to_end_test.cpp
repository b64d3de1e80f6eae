// SPDX-License-Identifier: GPL-3.0-or-later
// A whole practice run on a native stand-in for a 64-bit Windows game under
// Wine (wine_game): 記憶 and 減った find its hit points in committed memory
// among reservations and its gold in its .exe image above 4 GiB; the pointer
// scan finds the chain from the image's static pointer; the code made from
// the chain pins the hit points across three more starts whose heaps lie
// elsewhere, as read from outside; and every writable byte of the game is
// reachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/code_engine.h"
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

class CWineGame : public CTargetProcess {
 public:
  explicit CWineGame(int shift)
      : CTargetProcess("C:\\Games\\game.exe", {"--shift", std::to_string(shift)},
                       TAVREL_WINE_GAME_PATH) {}
};

void StepAndWait(CWineGame& game, CProcessHandle& outside) {
  const int32_t before = ReadCheckedInt32(outside, game.Offered("hp"));
  ASSERT_TRUE(game.Send("step"));
  for (int tries = 0; tries < 2000 && ReadCheckedInt32(outside, game.Offered("hp")) == before;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::vector<uint64_t> Live(const CSearchEngine& search) {
  std::vector<uint64_t> live;
  for (const SearchHit& hit : search.Hits()) {
    if (hit.address) live.push_back(hit.address);
  }
  return live;
}

TEST(WineLayoutEndToEndTest, FoundPinnedAcrossRestartsAndEveryWritableByteReached) {
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CWineGame game(0);
  ASSERT_TRUE(game.Ready());
  CCodeEngine engine(*services, ui);
  ASSERT_TRUE(engine.Attach(game.Pid(), "GAME.EXE"));
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(game.Pid());

  const double share = ReachableShare(game.Pid(), *engine.ProcessHandle());
  std::printf("writable bytes reachable: %.1f %%\n", share * 100);
  EXPECT_EQ(share, 1.0);

  // 記憶 over all writable memory, then 減った after the game took its step.
  CSearchEngine& search = engine.search;
  search.SetSnapshotLimit(64 << 20);
  search.TakeSnapshot(HexText(game.Offered("heap")), HexText(game.Offered("image") + 0x10000));
  StepAndWait(game, *outside);
  SearchParams params;
  params.width = 2;
  params.format = kFormatSigned;
  params.condition = kDecreased;
  params.startText = "0";
  params.endText = "0";
  ASSERT_EQ(search.RunSearch(params, true, false), SearchOutcome::kFirstSearch);
  const std::vector<uint64_t> live = Live(search);
  for (const char* value : {"hp", "gold"}) {
    EXPECT_NE(std::find(live.begin(), live.end(), game.Offered(value)), live.end()) << value;
  }

  // The pointer scan from the hit points, and its chain as a code.
  std::optional<TargetLayout> layout = ReadTargetLayout(game.Pid(), 0, "GAME.EXE");
  ASSERT_TRUE(layout);
  PointerScanParams scan;
  scan.target = game.Offered("hp");
  CScanControl control;
  const PointerScanResult found = ScanPointers(*engine.ProcessHandle(), *layout, scan, control);
  PointerChain chain;
  chain.baseOffset = static_cast<uint32_t>(game.Offered("staticpointer") - game.Offered("image"));
  chain.depth = 2;
  chain.offsets = {0x1A8, 0x5C4};
  const auto& chains = found.chains.chains;
  ASSERT_NE(std::find(chains.begin(), chains.end(), chain), chains.end());
  ChainCodeParams made;
  made.name = "HP";
  made.value = 999;
  std::unique_ptr<CCode> code = MakeChainCode(found.chains, chain, made);
  ASSERT_TRUE(code);

  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    CWineGame again(start);
    ASSERT_TRUE(again.Ready());
    ASSERT_NE(again.Offered("hp"), game.Offered("hp")) << "the heap lies elsewhere";
    ASSERT_TRUE(engine.Attach(again.Pid(), "GAME.EXE"));
    std::shared_ptr<CProcessHandle> reader = services->OpenProcess(again.Pid());
    engine.currentRow = 0;
    ASSERT_TRUE(engine.Run(*code));
    EXPECT_EQ(code->lastError, 0);
    EXPECT_EQ(ReadCheckedInt32(*reader, again.Offered("hp")), 999);
  }
}

}  // namespace
