// SPDX-License-Identifier: GPL-3.0-or-later
// The memory search against a real child process whose values sit in
// several regions around a page it cannot read, and change on request; read
// by process id, and through the mem file (read by one thread).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/code_engine.h"
#include "process/linux_process_services.h"
#include "search/search_engine.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"
#include "tests/support/target_process.h"

namespace {

// One page of 4096 bytes; every search range ends four pages past the "farvalues" address.
constexpr uint32_t kPage = 4096;
constexpr const char* kFirstValue = "123456789";

class SearchRealProcessTest : public ::testing::TestWithParam<MemoryPath> {
 protected:
  // These are EXPECT checks, so a failure here still lets the fixture finish building. That is why
  // the tests check `values` and `far` for zero with ASSERT_NE before they use them.
  SearchRealProcessTest() {
    EXPECT_TRUE(child.Ready());
    EXPECT_TRUE(engine.Attach(child.Pid(), "TEST_TARGET"));
    values = child.Address("values");
    far = child.Address("farvalues");
  }

  // Searches 32-bit signed values in the range from `values` up to four pages past `far`. This
  // range includes the page the child cannot read.
  SearchParams Params(int32_t condition, std::optional<std::string> value) const {
    return RangeSearchParams(kWidth32, kFormatSigned, condition, std::move(value), values,
                             far + 4 * kPage);
  }
  // Asks the child to change its values and waits until it has.
  void Step() {
    // Step tells that a change has happened by watching this one address. The second test later
    // finds the same address as the only value that increased.
    const uint32_t watched = values + 0x1020;
    int32_t before = 0;
    ASSERT_TRUE(engine.ProcessHandle()->Read(watched, &before, 4));
    ASSERT_TRUE(child.Send("step"));
    int32_t now = before;
    // Polls every millisecond, up to 2000 times (about two seconds), and stops as soon as the
    // watched value differs. The ASSERT_EQ then requires that one step added exactly 5 to it.
    for (int tries = 0; tries < 2000 && now == before; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(engine.ProcessHandle()->Read(watched, &now, 4));
    }
    ASSERT_EQ(now, before + 5);
  }
  // Hits with a zero address are skipped. In the first test, HitCount stays 4 after narrowing
  // while this returns two addresses, so this filter is what picks out the hits still listed.
  std::vector<uint32_t> Live() const {
    std::vector<uint32_t> addresses;
    for (const SearchHit& hit : engine.search.Hits()) {
      if (hit.address) addresses.push_back(hit.address);
    }
    return addresses;
  }

  CTargetProcess child;
  // GetParam picks the memory path, so each test runs once over process_vm reads and once over the
  // mem file.
  CLinuxProcessServices services{LinuxMemoryAccess{GetParam()}};
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
  // Declared after `engine`, so it is initialised from an already constructed engine.
  CSearchEngine& search = engine.search;
  uint32_t values = 0;
  uint32_t far = 0;
};

TEST_P(SearchRealProcessTest, ValueSearchAndTwoNarrowingsFindExactlyTheChangedPlaces) {
  ASSERT_NE(values, 0u);
  ASSERT_NE(far, 0u);
  std::vector<std::string> debug;
  search.debugOutput = [&](const char* text) { debug.push_back(text); };
  ASSERT_EQ(search.RunSearch(Params(0, kFirstValue), false, false), SearchOutcome::kFirstSearch);
  // The unreadable page is passed over; the page after it is searched.
  EXPECT_EQ(Live(), (std::vector<uint32_t>{values + 0x10, values + 0xFFC, far + 0x40,
                                           far + 3 * kPage + 0x40}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"4件ヒットしました。"});
  EXPECT_FALSE(debug.empty());

  Step();
  search.RunSearch(Params(3, std::nullopt), false, true);  // "減った"
  EXPECT_EQ(Live(), (std::vector<uint32_t>{values + 0x10, far + 0x40}));
  Step();
  search.RunSearch(Params(3, "1"), false, true);  // "減った" by 1
  EXPECT_EQ(Live(), (std::vector<uint32_t>{values + 0x10, far + 0x40}));
  EXPECT_EQ(search.HitCount(), 4);
  // Rows cover only the two listed hits. `recordedText` keeps the first search's value, while
  // `valueText` is read now: 123456789 minus 1 per step over two steps gives 123456787.
  const std::vector<HitRow> rows = search.RefreshListedHits(kFormatSigned);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].recordedText, kFirstValue);
  EXPECT_EQ(rows[0].valueText, "123456787");
}

TEST_P(SearchRealProcessTest, SnapshotStopsAtTheUnreadablePageAndItsSearchSeesTheChanges) {
  ASSERT_NE(far, 0u);
  // Asks for four pages from `far`. The read failure message followed by "8192 byte" (2 × 4096)
  // shows the snapshot stopped after two readable pages.
  search.TakeSnapshot(HexText(far), HexText(far + 4 * kPage));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"メモリ読み取りに失敗しました。",
                                                   "8192 byte記憶しました。"}));
  Step();
  search.RunSearch(Params(1, std::nullopt), true, false);  // "違う"
  EXPECT_EQ(Live(), (std::vector<uint32_t>{far + 0x40, far + 0x44}));

  search.TakeSnapshot(HexText(values), HexText(values + 2 * kPage));
  EXPECT_EQ(ui.messages.back(), "8192 byte記憶しました。");
  Step();
  search.RunSearch(Params(2, std::nullopt), true, false);  // "増えた"
  EXPECT_EQ(Live(), std::vector<uint32_t>{values + 0x1020});
  // `recorded` is the value when the snapshot was taken, after the first Step (+5). `previous` is
  // the value after the second Step (+10).
  EXPECT_EQ(search.Hits()[0].recorded, 987654321u + 5);
  EXPECT_EQ(search.Hits()[0].previous, 987654321u + 10);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, SearchRealProcessTest,
                         ::testing::Values(MemoryPath::kProcessVm, MemoryPath::kDescriptor),
                         [](const auto& info) {
                           // Names each instantiation after its memory path, so test output shows
                           // which read path failed.
                           return info.param == MemoryPath::kProcessVm ? "ProcessVm" : "MemFile";
                         });

}  // namespace
