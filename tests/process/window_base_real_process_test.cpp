// SPDX-License-Identifier: GPL-3.0-or-later
// A native position-independent program (pie_game), loaded far above 4 GiB
// at a new place on every start: Tavrel's addresses are offsets from its
// load base, so a code file made once keeps working after a restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/code_engine.h"
#include "process/linux_process_services.h"
#include "search/search_engine.h"
#include "tests/support/checked_read.h"
#include "tests/support/line_builders.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr int32_t kPinnedHp = 999;

class CPieGame : public CTargetProcess {
 public:
  CPieGame() : CTargetProcess({}, {}, TAVREL_PIE_GAME_PATH) {}
};

// The live hits of a search for the gold over the whole window.
std::vector<uint32_t> SearchGold(CCodeEngine& engine, uint32_t gold) {
  SearchParams params;
  params.width = 2;  // 32 bits
  params.format = kFormatUnsigned;
  params.valueGiven = true;
  params.valueText = std::to_string(gold);
  params.startText = "0";
  params.endText = "FFFFFFFF";
  engine.search.RunSearch(params, false, false);
  std::vector<uint32_t> hits;
  for (const SearchHit& hit : engine.search.Hits()) {
    if (hit.address) hits.push_back(hit.address);
  }
  return hits;
}

class WindowBaseRealProcessTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(codeFile); }

  CLinuxProcessServices services;
  CRecordingUiServices ui;
  const std::string codeFile =
      (std::filesystem::temp_directory_path() / ("tavrel-pie-" + std::to_string(getpid()) + ".cod"))
          .string();
};

TEST_F(WindowBaseRealProcessTest, WindowStartsAtTheExecutableAndSpansTheAddressSpace) {
  CPieGame game;
  ASSERT_TRUE(game.Ready());
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(game.Pid());
  ASSERT_TRUE(handle);
  ASSERT_GE(game.Offered("base"), k4GiB);
  EXPECT_EQ(handle->WindowBase(), game.Offered("base"));

  EXPECT_EQ(ReadCheckedInt32(*handle, game.Address("hp")), 100);
  std::optional<MemoryRegion> first = handle->QueryRegion(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->base, 0u);
  EXPECT_TRUE(first->committed && first->readable);
  uint8_t elfMagic[4] = {};
  ASSERT_TRUE(handle->Read(0, elfMagic, sizeof elfMagic));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(elfMagic), 4),
            "\x7f"
            "ELF");

  // The walk finds the record's and the gold's pages, and the memory above
  // 4 GiB (libraries, the stack), and stops at the window's top.
  uint64_t address = 0;
  bool sawRecord = false, sawGold = false;
  uint64_t committedAbove4GiB = 0;
  const std::unique_ptr<CRegionWalk> walk = handle->BeginRegionWalk();
  for (int regions = 0; regions < 100000; ++regions) {
    std::optional<MemoryRegion> region = walk->QueryRegion(address);
    ASSERT_TRUE(region);
    ASSERT_EQ(region->base, address);
    const auto holds = [&](uint32_t offset) {
      return region->committed && region->writable && offset >= region->base &&
             offset - region->base < region->size;
    };
    sawRecord |= holds(game.Address("record"));
    sawGold |= holds(game.Address("gold"));
    if (region->committed && region->base >= k4GiB) committedAbove4GiB += region->size;
    address += region->size;
    if (address == 0) break;
  }
  EXPECT_EQ(address, 0u);
  EXPECT_GT(committedAbove4GiB, 0u);
  EXPECT_TRUE(sawRecord);
  EXPECT_TRUE(sawGold);
}

TEST_F(WindowBaseRealProcessTest, ProgramLoadedLowKeepsItsAddresses) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->WindowBase(), 0u);
}

// The record's hit points by a code file and the gold on the heap by a
// search, both at the same addresses on both starts.
TEST_F(WindowBaseRealProcessTest, CodeFileAndSearchFindTheSameAddressesAfterARestart) {
  uint64_t firstBase = 0;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    CPieGame game;
    ASSERT_TRUE(game.Ready());
    CCodeEngine engine(services, ui);
    if (start == 0) {
      engine.codes.push_back(lines::NamedCode(
          "HP", lines::Copy(lines::ToMem(game.Address("hp")), lines::Dec(kPinnedHp))));
      std::string path = codeFile;
      ASSERT_TRUE(engine.SaveFile(path));
      firstBase = game.Offered("base");
    } else {
      ASSERT_TRUE(engine.LoadFile(codeFile));
      ASSERT_EQ(engine.codes.size(), 1u);
      EXPECT_NE(game.Offered("base"), firstBase) << "a new start loads elsewhere";
    }
    ASSERT_TRUE(engine.Attach(game.Pid(), "PIE_GAME"));
    EXPECT_EQ(engine.ProcessHandle()->WindowBase(), game.Offered("base"));

    std::shared_ptr<CProcessHandle> outside = services.OpenProcess(game.Pid());
    ASSERT_TRUE(outside);
    EXPECT_EQ(ReadCheckedInt32(*outside, game.Address("hp")), 100);
    ASSERT_TRUE(engine.Run(*engine.codes[0]));
    EXPECT_EQ(ReadCheckedInt32(*outside, game.Address("hp")), kPinnedHp);

    const uint32_t gold = static_cast<uint32_t>(ReadCheckedInt32(*outside, game.Address("gold")));
    EXPECT_EQ(SearchGold(engine, gold), std::vector<uint32_t>{game.Address("gold")});
  }
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"1件ヒットしました。", "1件ヒットしました。"}));
}

}  // namespace
