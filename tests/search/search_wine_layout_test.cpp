// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot and the searches on a target laid out as a 64-bit Windows
// program under Wine: committed heap blocks inside larger no-access
// reservations, which the region walk passes over as reserved address space.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/code_engine.h"
#include "process/process_services.h"
#include "search/search_engine.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/target_process.h"

namespace {

constexpr int32_t kDecreased = 3;

class SearchWineLayoutTest : public ::testing::Test {
 protected:
  SearchWineLayoutTest() {
    EXPECT_TRUE(child.Ready());
    EXPECT_TRUE(engine.Attach(child.Pid(), "GAME.EXE"));
  }

  SearchParams Params(int32_t condition, std::optional<std::string> value) const {
    return RangeSearchParams(kWidth32, kFormatSigned, condition, std::move(value),
                             child.Offered("heap"), child.Offered("virtual") + (2 << 20));
  }
  int32_t Hp() {
    int32_t hp = 0;
    EXPECT_TRUE(engine.ProcessHandle()->Read(child.Address("hp"), &hp, sizeof hp));
    return hp;
  }
  void Step() {
    const int32_t before = Hp();
    ASSERT_TRUE(child.Send("step"));
    for (int tries = 0; tries < 2000 && Hp() == before; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Hp(), before - 1);
  }
  std::vector<uint64_t> Live() const {
    std::vector<uint64_t> addresses;
    for (const SearchHit& hit : engine.search.Hits()) {
      if (hit.address) addresses.push_back(hit.address);
    }
    return addresses;
  }

  CTargetProcess child{"C:\\Games\\game.exe", {}, TAVREL_WINE_GAME_PATH};
  std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine{*services, ui};
  CSearchEngine& search = engine.search;
};

TEST_F(SearchWineLayoutTest, SnapshotKeepsTheCommittedBlocksAndPassesOverTheReservations) {
  const SearchParams params = Params(kDecreased, std::nullopt);
  search.TakeSnapshot(params.startText, params.endText);
  // 64 KiB of the heap and 128 KiB of the virtual memory, nothing else.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"196608 byte記憶しました。"});
  Step();
  ASSERT_EQ(search.RunSearch(params, true, false), SearchOutcome::kFirstSearch);
  EXPECT_EQ(Live(), std::vector<uint64_t>{child.Offered("hp")});
}

TEST_F(SearchWineLayoutTest, ValueSearchReadsEveryCommittedBlockWithoutAFailedRead) {
  std::vector<std::string> debug;
  search.debugOutput = [&](const char* text) { debug.push_back(text); };
  ASSERT_EQ(search.RunSearch(Params(0, "1000"), false, false), SearchOutcome::kFirstSearch);
  EXPECT_EQ(Live(), std::vector<uint64_t>{child.Offered("hp")});
  for (const std::string& line : debug) EXPECT_EQ(line.find("失敗"), std::string::npos) << line;
}

// The image's static data lies above 4 GiB: its hits carry their whole
// address, shown with the digits it needs, and narrow and rewrite there.
TEST_F(SearchWineLayoutTest, ValuesAboveFourGiBAreFoundNarrowedAndRewritten) {
  const uint64_t gold = child.Offered("gold");
  ASSERT_GT(gold, uint64_t{1} << 32);
  SearchParams params = Params(0, "5000");
  params.startText = HexText(child.Offered("image"));
  params.endText = "0x" + HexText(child.Offered("image") + 0x10000);
  ASSERT_EQ(search.RunSearch(params, false, false), SearchOutcome::kFirstSearch);
  EXPECT_EQ(Live(), std::vector<uint64_t>{gold});
  Step();
  search.RunSearch(Params(kDecreased, "3"), false, true);
  EXPECT_EQ(Live(), std::vector<uint64_t>{gold});
  const std::vector<HitRow> rows = search.RefreshListedHits(kFormatSigned);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].addressText, HexText(gold));
  EXPECT_EQ(rows[0].valueText, "4997");
  ASSERT_TRUE(search.WriteValue(gold, 99999));
  int32_t now = 0;
  ASSERT_TRUE(engine.ProcessHandle()->Read(gold, &now, sizeof now));
  EXPECT_EQ(now, 99999);
}

}  // namespace
