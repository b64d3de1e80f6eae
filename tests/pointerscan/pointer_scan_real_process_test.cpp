// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer scan against a real game whose hit points sit in heap objects
// that move on every start: the scan finds the chain the game really uses,
// and a rescan after a restart keeps it and drops most of the others.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "engine/code_engine.h"
#include "pointerscan/chain_code.h"
#include "pointerscan/chain_file.h"
#include "pointerscan/chain_rescan.h"
#include "pointerscan/pointer_scanner.h"
#include "pointerscan/scan_control.h"
#include "process/process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The module base that the layout must report, and what TrueChain's base offset is measured from.
constexpr uint32_t kImageBase = 0x400000;  // where a non-PIE x86-64 program loads

// Starts the chain game binary with the given arguments.
class CChainGame : public CTargetProcess {
 public:
  explicit CChainGame(std::vector<std::string> args = {})
      : CTargetProcess({}, args, TAVREL_CHAIN_GAME_PATH) {}
};

// The chain the game itself follows: g_world → world+0x18 → player+0x30 → stats+0x24.
PointerChain TrueChain(const CChainGame& game) {
  PointerChain chain;
  // The static pointer's address made relative to the image, the form a chain's base offset takes.
  chain.baseOffset = game.Address("world") - kImageBase;
  chain.depth = 3;
  chain.offsets = {0x18, 0x30, 0x24};
  return chain;
}

struct Attached {
  std::shared_ptr<CProcessHandle> handle;
  TargetLayout layout;
};

// Opens the process and reads its layout with window base 0. A failure is recorded by the EXPECTs
// and leaves a default layout, so the caller's next checks fail.
Attached Attach(CProcessServices& services, const CChainGame& game) {
  Attached attached;
  attached.handle = services.OpenProcess(game.Pid());
  EXPECT_TRUE(attached.handle);
  std::optional<TargetLayout> layout = ReadTargetLayout(game.Pid(), 0, "CHAIN_GAME");
  EXPECT_TRUE(layout);
  if (layout) attached.layout = *layout;
  return attached;
}

// Compares whole chains, so order in the set does not matter.
bool Holds(const ChainSet& set, const PointerChain& chain) {
  return std::find(set.chains.begin(), set.chains.end(), chain) != set.chains.end();
}

TEST(PointerScanRealProcessTest, LayoutNamesTheExecutableAndItsWritableData) {
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CChainGame game;
  ASSERT_TRUE(game.Ready());
  Attached target = Attach(*services, game);
  EXPECT_EQ(target.layout.pointerWidth, 8);
  ASSERT_EQ(target.layout.modules.size(), 1u);
  EXPECT_EQ(target.layout.modules[0].name, "CHAIN_GAME");
  EXPECT_EQ(target.layout.modules[0].base, kImageBase);
  // The static pointer lies in writable image data, the hit points on the heap, and the image's
  // first byte in its header, which is not writable.
  EXPECT_TRUE(target.layout.StaticAt(game.Address("world")));
  EXPECT_FALSE(target.layout.StaticAt(game.Address("hp"))) << "the heap moves";
  EXPECT_FALSE(target.layout.StaticAt(kImageBase)) << "the program's header is not writable";
}

TEST(PointerScanRealProcessTest, FindsTheTrueChainAndARescanAfterRestartKeepsIt) {
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CTempFolder folder("tavrel-scan");
  const std::string file = folder.PathOf("hp.ptr");
  // Keeps the first scan's count after the first game has ended at the close of the block.
  size_t found = 0;
  {
    CChainGame game;
    ASSERT_TRUE(game.Ready());
    Attached target = Attach(*services, game);
    PointerScanParams params;
    params.target = game.Address("hp");
    CScanControl control;
    PointerScanResult result = ScanPointers(*target.handle, target.layout, params, control);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(control.Percent(), 100);
    // The scan must have taken in thousands of pointers before narrowing to chains.
    EXPECT_GT(result.pointerCount, 3000u);
    const ChainSet& chains = result.chains;
    found = chains.chains.size();
    ASSERT_TRUE(Holds(chains, TrueChain(game)));
    ASSERT_TRUE(WriteChainFile(file, chains));
    EXPECT_GT(found, 10u) << "the decoys make other chains";
    // Following the true chain in the same run must land exactly on the hit points.
    EXPECT_EQ(FollowChain(*target.handle, target.layout, chains, TrueChain(game)),
              game.Address("hp"));
  }
  // Another day: the chains come from the file.
  ChainSet chains;
  ASSERT_TRUE(ReadChainFile(file, chains));
  // The file must give back every chain the scan found.
  ASSERT_EQ(chains.chains.size(), found);
  CChainGame restarted;
  ASSERT_TRUE(restarted.Ready());
  Attached target = Attach(*services, restarted);
  ASSERT_NE(restarted.Address("hp"), 0u);
  RescanCriterion criterion;
  criterion.address = restarted.Address("hp");
  CScanControl control;
  // Rescan narrows chains in place to those that still resolve to the restarted game's address for
  // the hit points.
  ASSERT_TRUE(Rescan(*target.handle, target.layout, chains, criterion, control));
  EXPECT_TRUE(Holds(chains, TrueChain(restarted)));
  // Doubling the kept count and staying under found means more than half were dropped; for
  // example, with 40 found at most 19 may remain.
  EXPECT_LT(chains.chains.size() * 2, found) << "most chains do not hold";

  // By value: 100 hit points at 32 bits; a cancelled rescan keeps every chain.
  RescanCriterion byValue;
  byValue.kind = RescanCriterion::Kind::kValue;
  byValue.value = 100;
  // The value rescans work on a copy, so chains keeps the address-filtered set that the code is
  // made from below.
  ChainSet again = chains;
  ASSERT_TRUE(Rescan(*target.handle, target.layout, again, byValue, control));
  EXPECT_TRUE(Holds(again, TrueChain(restarted)));
  CScanControl cancelled;
  // Cancelled before the call: Rescan returns false and leaves again as it was, so the true chain
  // survives even though 101 would not match.
  cancelled.Cancel();
  byValue.value = 101;
  EXPECT_FALSE(Rescan(*target.handle, target.layout, again, byValue, cancelled));
  EXPECT_TRUE(Holds(again, TrueChain(restarted)));

  // The true chain as a code pins the hit points of a third start, whose
  // game takes one off every 100 ms.
  ASSERT_EQ(ChainCodeRefusal(chains, TrueChain(restarted)), std::nullopt);
  ChainCodeParams params;
  params.name = "HP";
  params.value = 999;
  std::unique_ptr<CCode> code = MakeChainCode(chains, TrueChain(restarted), params);
  ASSERT_TRUE(code);

  CChainGame third({"--tick"});
  ASSERT_TRUE(third.Ready());
  // The hit points moved again, so only following the chain can reach them.
  ASSERT_NE(third.Address("hp"), restarted.Address("hp"));
  CRecordingUiServices ui;
  CCodeEngine engine(*services, ui);
  ASSERT_TRUE(engine.Attach(third.Pid(), "CHAIN_GAME"));
  std::shared_ptr<CProcessHandle> outside = services->OpenProcess(third.Pid());
  // Reads a 32-bit value from a separate handle. It returns -1 if the read fails.
  const auto read = [&](const char* name) {
    int32_t value = -1;
    outside->Read(third.Address(name), &value, sizeof value);
    return value;
  };
  for (int round = 0; round < 3; ++round) {
    engine.currentRow = 0;
    ASSERT_TRUE(engine.Run(*code));
    // 998 is allowed for a tick that falls between the write and this read.
    EXPECT_GE(read("hp"), 998) << "pinned, or one tick since";
    const int32_t ticks = read("ticks");
    // Waits up to 250 × 20 ms = 5 s for two more ticks, so that the hit points must have dropped
    // below 999 before the next round pins them again.
    for (int wait = 0; wait < 250 && read("ticks") < ticks + 2; ++wait) usleep(20000);
    EXPECT_LT(read("hp"), 999) << "the game went on";
  }
}

}  // namespace
