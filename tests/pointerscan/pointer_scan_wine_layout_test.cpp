// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer scan on a target laid out as a 64-bit Windows program under
// Wine: the static places are the data of its .exe image above 4 GiB, its
// pointers are eight bytes wide, and the chain the game follows from its
// static pointer to the hit points is found and followed again.
#include <gtest/gtest.h>

#include <algorithm>

#include "pointerscan/chain_rescan.h"
#include "pointerscan/pointer_scanner.h"
#include "pointerscan/scan_control.h"
#include "process/process_services.h"
#include "tests/support/target_process.h"

namespace {

TEST(PointerScanWineLayoutTest, ChainFromTheImagesStaticPointerIsFoundAndFollowed) {
  CTargetProcess game("C:\\Games\\game.exe", {}, TAVREL_WINE_GAME_PATH);
  ASSERT_TRUE(game.Ready());
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  std::shared_ptr<CProcessHandle> handle = services->OpenProcess(game.Pid());
  ASSERT_TRUE(handle);
  std::optional<TargetLayout> layout = ReadTargetLayout(game.Pid(), 0, "GAME.EXE");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->pointerWidth, 8);
  ASSERT_EQ(layout->modules.size(), 1u);
  EXPECT_EQ(layout->modules[0].name, "GAME.EXE");
  EXPECT_EQ(layout->modules[0].base, game.Offered("image"));
  EXPECT_TRUE(layout->StaticAt(game.Offered("staticpointer")));

  PointerScanParams params;
  params.target = game.Offered("hp");
  CScanControl control;
  const PointerScanResult result = ScanPointers(*handle, *layout, params, control);
  PointerChain expected;
  expected.baseOffset =
      static_cast<uint32_t>(game.Offered("staticpointer") - game.Offered("image"));
  expected.depth = 2;
  expected.offsets = {0x1A8, 0x5C4};
  const auto& chains = result.chains.chains;
  EXPECT_NE(std::find(chains.begin(), chains.end(), expected), chains.end());
  EXPECT_EQ(FollowChain(*handle, *layout, result.chains, expected), game.Offered("hp"));
}

}  // namespace
