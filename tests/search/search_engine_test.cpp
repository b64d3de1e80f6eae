// SPDX-License-Identifier: GPL-3.0-or-later
// The memory search against an in-memory target: the snapshot and its
// limits, the first searches and their step rules, the conditions with their
// signedness, the hit limit, narrowing, the listed values and the reads in
// large pieces that must give what page-by-page reading gives; then the
// 64-bit integers and floating point: their conditions, rounding and steps.
#include "search/search_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/code_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/search_params.h"

namespace {

// The fake target's process id, attached by name in the fixture.
constexpr uint32_t kPid = 100;
// One page of the fake target; pages are the unit the tests map, fail and plant values across.
constexpr uint32_t kPage = CFakeTarget::kPageSize;
// Where the tests map their data; it lies inside the default range Params searches.
constexpr uint32_t kData = 0x400000;
constexpr uint32_t kMiB = 1024 * 1024;

// Condition codes as the search takes them; codes 0 and 1 each have two senses, one with a typed
// value and one against the earlier value, as their paired labels show.
enum Condition {
  kBecame = 0,  // "になった" / "前回と同じ"
  kOther = 1,   // "以外" / "違う"
  kIncreased = 2,
  kDecreased = 3,
  kAtLeast = 4,
  kAbove = 5,
  kAtMost = 6,
  kBelow = 7,
};

// Searches 0x10000 to 0x3000000, which holds kData, unless a test sets other range texts; nullopt
// means no value was typed.
SearchParams Params(int32_t width, int32_t format, int32_t condition,
                    std::optional<std::string> value = std::nullopt) {
  return RangeSearchParams(width, format, condition, std::move(value), 0x10000, 0x3000000);
}

class SearchEngineTest : public ::testing::Test {
 protected:
  // target is the process the fake services add, so Map and Poke on it change what the attached
  // engine reads; attaching by the upper-cased name must succeed.
  SearchEngineTest() : target(services.AddProcess(kPid, "game.exe")) {
    EXPECT_TRUE(engine.Attach(kPid, "GAME.EXE"));
    // Debug lines are kept apart from UI messages so tests can check each on its own.
    search.debugOutput = [this](const char* text) { debug.push_back(text); };
  }

  // Takes a snapshot of [start, end) as the search window would.
  void Snapshot(uint32_t start, uint32_t end) {
    // Range texts go in as hex, as the search window passes them.
    search.TakeSnapshot(HexText(start), HexText(end));
    snapshotTaken = true;
  }
  SearchOutcome Search(const SearchParams& params) {
    // Passes the fixture's flags as the window's state; a first search sets hitListActive so the
    // next call narrows, and tests clear it to start over.
    const SearchOutcome outcome = search.RunSearch(params, snapshotTaken, hitListActive);
    if (outcome == SearchOutcome::kFirstSearch) hitListActive = true;
    return outcome;
  }
  // The addresses of the live hits, in order.
  std::vector<uint32_t> Live() const {
    std::vector<uint32_t> addresses;
    for (const SearchHit& hit : search.Hits()) {
      // A hit with address 0 was deleted by narrowing; it still counts in HitCount but is left out
      // here.
      if (hit.address) addresses.push_back(hit.address);
    }
    return addresses;
  }
  // Returns and clears the messages, so each check sees only what the last step showed.
  std::vector<std::string> TakeMessages() { return std::exchange(ui.messages, {}); }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CFakeTarget& target;
  // engine is declared after services and ui so they exist when it is built; search is a reference
  // into it.
  CCodeEngine engine{services, ui};
  CSearchEngine& search = engine.search;
  std::vector<std::string> debug;
  bool snapshotTaken = false;
  bool hitListActive = false;
};

TEST_F(SearchEngineTest, SnapshotOfNothingCommittedIsStillASnapshot) {
  Snapshot(0x10000, 0x20000);
  // A range with nothing mapped still yields a snapshot of 0 bytes, so the search counts as a
  // first search and reports 0 hits.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"0 byte記憶しました。"});
  EXPECT_TRUE(search.Snapshot().empty());
  EXPECT_EQ(Search(Params(kWidth32, kFormatSigned, kBecame)), SearchOutcome::kFirstSearch);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"0件ヒットしました。"});
  EXPECT_EQ(search.HitCount(), 0);
}

TEST_F(SearchEngineTest, SnapshotCutsRegionsIntoBlocksAndStopsAtEightMebibytes) {
  struct Case {
    uint32_t mapped;
    std::vector<std::string> messages;
    uint32_t kept;
  };
  // 8 MiB fits the default limit exactly; one page more stops the snapshot at 256 whole blocks,
  // 8384512 bytes, since a 257th block would pass 8 MiB.
  const Case cases[] = {
      {8 * kMiB, {"8388608 byte記憶しました。"}, 8 * kMiB},
      {8 * kMiB + kPage,
       {"最大記憶量を超えるので、中断します。", "8384512 byte記憶しました。"},
       256 * CSearchEngine::kBlockSize},
  };
  for (const Case& c : cases) {
    // Unmapping all 16 MiB first clears the previous case's mapping.
    target.Unmap(kData, 16 * kMiB);
    target.Map(kData, c.mapped);
    std::vector<uint32_t> progress;
    search.snapshotProgress = [&](uint32_t end) { progress.push_back(end); };
    // The snapshot asks for 16 MiB; only the mapped part is read.
    Snapshot(kData, kData + 16 * kMiB);
    EXPECT_EQ(TakeMessages(), c.messages) << c.mapped;
    uint32_t total = 0;
    uint32_t next = kData;
    for (const CSnapshotBlock& block : search.Snapshot()) {
      EXPECT_EQ(block.address, next);
      // Blocks follow each other without gaps and none exceeds kBlockSize.
      EXPECT_LE(block.size, CSearchEngine::kBlockSize);
      total += block.size;
      next += block.size;
    }
    EXPECT_EQ(total, c.kept) << c.mapped;
    // Progress shows the end of what has been read so far, and at last the end of the snapshot.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), next);
  }
  // The last block of the exact 8 MiB took the rest of the region.
  search.snapshotProgress = nullptr;
  // A value in the last 4 bytes proves the final short block holds the region's true tail.
  target.PokeValue<uint32_t>(kData + 8 * kMiB - 4, 0xCAFE);
  Snapshot(kData, kData + 8 * kMiB);
  const CSnapshotBlock& last = search.Snapshot().back();
  // 8 MiB less 256 blocks leaves 4096 bytes, so the last block is a single page.
  ASSERT_EQ(last.size, 8 * kMiB - 256 * CSearchEngine::kBlockSize);
  uint32_t lastValue = 0;
  std::memcpy(&lastValue, last.data.get() + last.size - 4, 4);
  EXPECT_EQ(lastValue, 0xCAFEu);
}

// "記憶の上限" is a setting, from one block up to half of the machine's
// memory; a long snapshot or first search can be stopped as it goes: the
// snapshot keeps what it holds, the search leaves no hit list.
TEST_F(SearchEngineTest, SnapshotLimitIsASettingAndLongWorkCanBeStopped) {
  target.Map(kData, 12 * kMiB);
  search.SetSnapshotLimit(16 * kMiB);
  Snapshot(kData, kData + 12 * kMiB);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"12582912 byte記憶しました。"});
  // The limit is clamped: 1 rises to one block, UINT64_MAX falls to MaxSnapshotLimit, which is
  // never below the default.
  search.SetSnapshotLimit(1);
  EXPECT_EQ(search.SnapshotLimit(), CSearchEngine::kBlockSize);
  search.SetSnapshotLimit(UINT64_MAX);
  EXPECT_EQ(search.SnapshotLimit(), CSearchEngine::MaxSnapshotLimit());
  EXPECT_GE(CSearchEngine::MaxSnapshotLimit(), CSearchEngine::kDefaultSnapshotLimit);

  std::vector<std::pair<uint64_t, uint64_t>> calls;
  // Returning false stops the work, here once 1 MiB is done; total is the size of the whole range
  // asked for.
  search.workProgress = [&](uint64_t done, uint64_t total) {
    calls.emplace_back(done, total);
    return done < kMiB;
  };
  for (const bool parallel : {true, false}) {  // read in shares, or by one reader
    target.parallelReadsHelp = parallel;
    calls.clear();
    Snapshot(kData, kData + 12 * kMiB);
    // What has been read when it stops is kept: the start of the range, block after block.
    uint64_t kept = 0;
    for (const CSnapshotBlock& block : search.Snapshot()) {
      EXPECT_EQ(block.address, kData + kept);
      kept += block.size;
    }
    // The stop is noticed as the work goes on, so at least 1 MiB and less than all 12 MiB is kept.
    EXPECT_GE(kept, kMiB);
    EXPECT_LT(kept, 12 * kMiB);
    EXPECT_EQ(TakeMessages(),
              (std::vector<std::string>{"記憶を中断しました。",
                                        std::to_string(kept) + " byte記憶しました。"}));
    ASSERT_FALSE(calls.empty());
    // The last progress call reports at least 1 MiB done, no more than was kept, out of 12 MiB.
    EXPECT_GE(calls.back().first, kMiB);
    EXPECT_LE(calls.back().first, kept);
    EXPECT_EQ(calls.back().second, uint64_t{12 * kMiB});
  }
  target.parallelReadsHelp = true;

  // Without a snapshot, a search by value over the same range is stopped by the same callback and
  // leaves no hits at all.
  snapshotTaken = false;
  target.PokeValue<uint32_t>(kData + 11 * kMiB, 7);
  SearchParams params = Params(kWidth32, kFormatSigned, kBecame, "7");
  params.startText = HexText(kData);
  params.endText = HexText(kData + 12 * kMiB);
  EXPECT_EQ(Search(params), SearchOutcome::kCancelled);
  EXPECT_TRUE(search.Hits().empty());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"サーチを中断しました。"});
  search.workProgress = nullptr;
  // With the callback gone the search runs to its end and finds the one 7 planted at 11 MiB.
  EXPECT_EQ(Search(params), SearchOutcome::kFirstSearch);
  EXPECT_EQ(Live(), std::vector<uint32_t>{kData + 11 * kMiB});
}

// Several threads read a snapshot; together they keep exactly what one
// reader keeps: the blocks before the first that cannot be read or that
// would pass the limit, with their bytes, the same messages and the same end
// shown last. A target whose reads do not go faster from several threads is
// read by one.
TEST_F(SearchEngineTest, SharedSnapshotKeepsExactlyWhatOneReaderKeeps) {
  constexpr uint32_t kRegion = 4 * kMiB;
  const uint32_t regions[] = {kData, kData + 8 * kMiB, kData + 16 * kMiB};
  constexpr uint32_t kBlock = CSearchEngine::kBlockSize;
  struct Case {
    const char* name;
    std::vector<uint32_t> failing;  // offsets from kData
    uint64_t limit;
    uint64_t kept;
    std::vector<std::string> stop;  // the message before the byte count
  };
  const std::vector<std::string> readFailed{"メモリ読み取りに失敗しました。"};
  // In the last-region case the bad page is 2621440 bytes into the third region; 80 blocks cover
  // 2620160 bytes and the 81st holds the page, so 80 are kept. In the limit case 4 MiB plus 64
  // blocks is 6290432 bytes and one more block passes 6 MiB, so the stop comes before the bad
  // page.
  const Case cases[] = {
      {"all read", {}, 16 * kMiB, 3 * kRegion, {}},
      {"first page fails", {0}, 16 * kMiB, 0, readFailed},
      {"failure in the last region",
       {16 * kMiB + 2560 * 1024},
       16 * kMiB,
       2 * kRegion + 80 * kBlock,
       readFailed},
      {"failure past the limit",
       {16 * kMiB + 4096},
       6 * kMiB,
       kRegion + 64 * kBlock,
       {"最大記憶量を超えるので、中断します。"}},
  };
  std::vector<uint32_t> values(kRegion / 4);
  std::vector<uint32_t> progress;
  search.snapshotProgress = [&](uint32_t end) { progress.push_back(end); };
  for (const Case& c : cases) {
    for (uint32_t base : regions) {
      target.Unmap(base, kRegion);
      target.Map(base, kRegion);
      // Each word holds its own address, so a block's last word shows where its bytes came from.
      for (uint32_t i = 0; i < values.size(); ++i) values[i] = base + 4 * i;
      target.Poke(base, values.data(), kRegion);
    }
    for (uint32_t offset : c.failing) target.FailReads(kData + offset, kPage);
    search.SetSnapshotLimit(c.limit);
    for (const size_t shares : {1, 2, 3, 4, 7, 0}) {  // 0: a target that wants one reader
      const std::string what = std::string(c.name) + ", " + std::to_string(shares) + " shares";
      target.parallelReadsHelp = shares != 0;
      // With parallelReadsHelp false, four shares are asked for, yet one reader must give the same
      // result.
      search.SetShareCount(shares == 0 ? 4 : shares);
      progress.clear();
      Snapshot(kData, kData + 20 * kMiB);
      uint64_t kept = 0;
      uint32_t next = kData;
      for (const CSnapshotBlock& block : search.Snapshot()) {
        // Blocks jump the 4 MiB gap: once next is 4 MiB past a multiple of 8 MiB from kData, the
        // next region starts 4 MiB on, e.g. kData + 4 MiB becomes kData + 8 MiB.
        if ((next - kData) % (8 * kMiB) == kRegion) next += kRegion;  // the gap between regions
        ASSERT_EQ(block.address, next) << what;
        uint32_t last = 0;
        std::memcpy(&last, block.data.get() + block.size - 4, 4);
        EXPECT_EQ(last, next + block.size - 4) << what;
        kept += block.size;
        next += block.size;
      }
      EXPECT_EQ(kept, c.kept) << what;
      std::vector<std::string> messages = c.stop;
      messages.push_back(std::to_string(c.kept) + " byte記憶しました。");
      EXPECT_EQ(TakeMessages(), messages) << what;
      // Progress is checked only when something was kept.
      if (kept > 0) {
        ASSERT_FALSE(progress.empty()) << what;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << what;
        EXPECT_EQ(progress.back(), next) << what;
      }
    }
  }
  search.snapshotProgress = nullptr;
  search.SetShareCount(0);
  target.parallelReadsHelp = true;
}

TEST_F(SearchEngineTest, SnapshotStopsAtAReadFailureKeepingTheBlocksBefore) {
  target.Map(kData, 2 * kPage);
  // The two flags make this page committed but unreadable; the first two pages, 8192 bytes, are
  // less than a block and form the only one kept.
  target.Map(kData + 2 * kPage, kPage, false, false);  // committed, cannot be read
  target.Map(kData + 3 * kPage, kPage);
  Snapshot(kData, kData + 4 * kPage);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"メモリ読み取りに失敗しました。",
                                                      "8192 byte記憶しました。"}));
  ASSERT_EQ(search.Snapshot().size(), 1u);
  EXPECT_EQ(search.Snapshot()[0].address, kData);
}

// Blocks of a region are read a handful at a time: a failure among them
// keeps just the blocks before it, and a snapshot taken anew holds the
// target's bytes of then, also in the buffers it takes over from the last.
TEST_F(SearchEngineTest, BlocksReadTogetherKeepWhatReadingThemOneByOneKeeps) {
  constexpr uint32_t kBlock = CSearchEngine::kBlockSize;
  target.Map(kData, 0x18000);  // three whole blocks and 0x30 bytes
  const auto valueAt = [&](size_t block, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, search.Snapshot().at(block).data.get() + offset, sizeof value);
    return value;
  };
  // Block 1 starts at kData + kBlock, so this value sits 8 bytes into the second block.
  target.PokeValue<uint32_t>(kData + kBlock + 8, 0x1111);
  Snapshot(kData, kData + 0x18000);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"98304 byte記憶しました。"});
  ASSERT_EQ(search.Snapshot().size(), 4u);
  EXPECT_EQ(valueAt(1, 8), 0x1111u);

  target.PokeValue<uint32_t>(kData + kBlock + 8, 0x2222);
  // Failing 0x1000 bytes into the third block keeps the first two, 65504 bytes; the second block
  // must then hold 0x2222, not the 0x1111 of the snapshot before.
  target.FailReads(kData + 2 * kBlock + 0x1000, 4);
  Snapshot(kData, kData + 0x18000);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"メモリ読み取りに失敗しました。",
                                                      "65504 byte記憶しました。"}));
  ASSERT_EQ(search.Snapshot().size(), 2u);
  EXPECT_EQ(valueAt(1, 8), 0x2222u);
}

// A snapshot search reads following blocks at once; one it cannot read
// costs only that block.
TEST_F(SearchEngineTest, SnapshotSearchSkipsOnlyTheBlockItCannotReadAmongFollowingOnes) {
  constexpr uint32_t kBlock = CSearchEngine::kBlockSize;
  target.Map(kData, 0x18000);
  Snapshot(kData, kData + 0x18000);
  for (uint32_t block = 0; block < 3; ++block) {
    // Each of the three whole blocks gets a 7 at offset 4, against the snapshot's zeros.
    target.PokeValue<int32_t>(kData + block * kBlock + 4, 7);
  }
  target.FailReads(kData + kBlock + 0x1000, 4);
  // The middle block cannot be read, so its 7 is missed while the blocks on both sides still give
  // hits and one debug line is written.
  Search(Params(kWidth32, kFormatSigned, kOther));  // "違う"
  EXPECT_EQ(Live(), (std::vector<uint32_t>{kData + 4, kData + 2 * kBlock + 4}));
  EXPECT_EQ(debug, std::vector<std::string>{"サーチ時、メモリ読み取りに失敗しました"});
}

TEST_F(SearchEngineTest, FirstSearchWithoutSnapshotNeedsTheValueAndBecame) {
  target.Map(kData, kPage);
  for (const SearchParams& params :
       {Params(kWidth32, kFormatSigned, kBecame), Params(kWidth32, kFormatSigned, kOther, "0")}) {
    EXPECT_EQ(Search(params), SearchOutcome::kNeedSnapshot);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"サーチの前に、記憶してください。"});
    EXPECT_FALSE(hitListActive);
  }
  EXPECT_EQ(Search(Params(kWidth32, kFormatSigned, kBecame, "0")), SearchOutcome::kFirstSearch);
  // One zero page holds 4096 / 4 = 1024 zero 32-bit values at a step of 4.
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"1024件ヒットしました。"});
}

TEST_F(SearchEngineTest, WideValuesAtOddAddressesAreFoundOnlyAsCharactersWithAValue) {
  target.Map(kData, kPage);
  target.Map(kData + kPage, kPage, true, false);  // a second region
  for (uint32_t at : {kData + 0x11u, kData + 0x20u, kData + kPage + 0x33u, kData + kPage + 0x40u}) {
    target.Poke(at, "AB", 2);
  }
  // An "AB" across the end of a page is never taken: values do not straddle pages.
  target.Poke(kData + kPage - 1, "AB", 2);
  struct Case {
    int32_t width;
    int32_t format;
    const char* value;
    std::vector<uint32_t> found;
  };
  // Numeric formats step by their width, so only the even addresses match; character searches step
  // by one byte and find all four.
  const std::vector<uint32_t> aligned = {kData + 0x20, kData + kPage + 0x40};
  const std::vector<uint32_t> all = {kData + 0x11, kData + 0x20, kData + kPage + 0x33,
                                     kData + kPage + 0x40};
  const Case cases[] = {
      {kWidth16, kFormatSigned, "16961", aligned},  // 0x4241
      {kWidth16, kFormatUnsigned, "16961", aligned},
      {kWidth16, kFormatHex, "4241", aligned},
      {kWidth16, kFormatCharacter, "AB", all},
      {kWidth32, kFormatCharacter, "AB", all},  // "AB\0\0"
  };
  for (const Case& c : cases) {
    hitListActive = false;
    Search(Params(c.width, c.format, kBecame, c.value));
    EXPECT_EQ(Live(), c.found) << c.width << "/" << c.format;
  }
}

TEST_F(SearchEngineTest, TypedValuesFollowTheFormatAndWidth) {
  struct Case {
    const char* text;
    int32_t format;
    int32_t width;
    uint32_t value;
  };
  // 200 in 8 bits keeps its low byte 0xC8, -1 as unsigned 16 bits is 0xFFFF, a leading space and
  // sign are taken and digits stop at the first letter, hex with a non-hex letter gives all ones,
  // hex longer than the width keeps its low digits, and characters pack little-endian, cut to the
  // width.
  const Case cases[] = {
      {"200", kFormatSigned, kWidth8, 0xC8},
      {"-1", kFormatUnsigned, kWidth16, 0xFFFF},
      {" +12abc", kFormatSigned, kWidth32, 12},
      {"0x1F", kFormatHex, kWidth32, 0x1F},
      {"1G", kFormatHex, kWidth32, 0xFFFFFFFF},
      {"123456789", kFormatHex, kWidth16, 0x6789},
      {"ABCDE", kFormatCharacter, kWidth16, 0x4241},
      {"A", kFormatCharacter, kWidth32, 0x41},
      {"", kFormatCharacter, kWidth8, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSearchEngine::ReadTypedValue(c.text, c.format, c.width), c.value) << c.text;
  }
}

TEST_F(SearchEngineTest, OrderingIsSignedOnlyInTheSignedFormat) {
  target.Map(kData, kPage);
  std::vector<uint8_t> bytes(kPage, 0x80);  // -128 signed, 128 unsigned
  bytes[0x10] = 0xC8;                       // -56 / 200
  bytes[0x11] = 0xC7;                       // -57 / 199
  bytes[0x12] = 0x05;
  target.Poke(kData, bytes.data(), bytes.size());
  Snapshot(kData, kData + kPage);
  struct Case {
    int32_t format;
    int32_t condition;
    const char* value;
    std::vector<uint32_t> found;
  };
  // Typed 200 is -56 as a signed byte, so at least -56 takes 0xC8 and 5 but not -57 or the -128s;
  // in hex the bytes compare unsigned.
  const Case cases[] = {
      {kFormatSigned, kAtLeast, "200", {kData + 0x10, kData + 0x12}},  // 200 typed is -56
      {kFormatUnsigned, kAtLeast, "200", {kData + 0x10}},
      {kFormatSigned, kBelow, "200", {}},  // below -56: -57 and every -128 (too many to list)
      {kFormatHex, kAbove, "C7", {kData + 0x10}},
      {kFormatHex, kAtMost, "5", {kData + 0x12}},
  };
  for (const Case& c : cases) {
    hitListActive = false;
    Search(Params(kWidth8, c.format, c.condition, c.value));
    // Below -56 matches -57 and every 0x80 byte, all but 0xC8 and 0x05, kPage - 2 hits; hit 0x10
    // is at 0x11 since the byte at 0x10 is not among them.
    if (c.condition == kBelow) {
      EXPECT_EQ(search.HitCount(), static_cast<int32_t>(kPage - 2));
      EXPECT_EQ(search.Hits()[0x10].address, kData + 0x11);
    } else {
      EXPECT_EQ(Live(), c.found) << c.format << "/" << c.condition;
    }
  }
}

TEST_F(SearchEngineTest, IncreasedByAValueWrapsOnlyAtThirtyTwoBits) {
  target.Map(kData, kPage);
  target.PokeValue<int8_t>(kData, 127);
  target.PokeValue<int8_t>(kData + 1, 5);
  target.PokeValue<int32_t>(kData + 8, INT_MAX);
  target.PokeValue<int32_t>(kData + 12, 5);
  // The snapshot keeps the first values; the pokes after it are what the search reads now.
  Snapshot(kData, kData + kPage);
  target.PokeValue<int8_t>(kData, -128);
  target.PokeValue<int8_t>(kData + 1, 6);
  target.PokeValue<int32_t>(kData + 8, INT_MIN);
  target.PokeValue<int32_t>(kData + 12, 6);
  struct Case {
    int32_t width;
    int32_t format;
    std::vector<uint32_t> found;
  };
  // Bytes 8-11 went from FF FF FF 7F to 00 00 00 80.
  const Case cases[] = {
      // 127 to -128 is no increase by 1, -1 to 0 is.
      {kWidth8, kFormatSigned, {kData + 1, kData + 8, kData + 9, kData + 10, kData + 12}},
      // 127 to 128 is, 255 to 0 is not.
      {kWidth8, kFormatUnsigned, {kData, kData + 1, kData + 11, kData + 12}},
      {kWidth32, kFormatSigned, {kData + 8, kData + 12}},  // modulo 2^32
  };
  for (const Case& c : cases) {
    hitListActive = false;
    Search(Params(c.width, c.format, kIncreased, "1"));
    EXPECT_EQ(Live(), c.found) << c.width << "/" << c.format;
  }
  // Without a value, "増えた" compares by the format's signedness.
  hitListActive = false;
  Search(Params(kWidth8, kFormatSigned, kIncreased));
  EXPECT_EQ(Live(),
            (std::vector<uint32_t>{kData + 1, kData + 8, kData + 9, kData + 10, kData + 12}));
  hitListActive = false;
  Search(Params(kWidth8, kFormatUnsigned, kIncreased));
  EXPECT_EQ(Live(), (std::vector<uint32_t>{kData, kData + 1, kData + 11, kData + 12}));
}

TEST_F(SearchEngineTest, TheHitAfterOneHundredThousandStopsAFirstSearch) {
  target.Map(kData, 32 * kPage);  // 131072 zero bytes
  struct Case {
    bool snapshot;
    std::optional<std::string> value;
    std::string message;
  };
  // The snapshot search without a value stops with its own wording of the limit message.
  const Case cases[] = {
      {false, "0", "ヒット数が100000件を超えたので、中断します。"},
      {true, "0", "ヒット数が100000件を超えたので、中断します。"},
      {true, std::nullopt, "ヒット数が100000件を超えたので中断します。"},
  };
  for (const Case& c : cases) {
    snapshotTaken = hitListActive = false;
    if (c.snapshot) Snapshot(kData, kData + 32 * kPage);
    TakeMessages();
    Search(Params(kWidth8, kFormatSigned, kBecame, c.value));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message});
    // The search stops on the hit after the 100000th, so 100001 hits are kept, the last at byte
    // 100000; only the first 1000 are listed.
    EXPECT_EQ(search.HitCount(), 100001);
    EXPECT_EQ(search.Hits().back().address, kData + 100000);
    EXPECT_EQ(search.RefreshListedHits(kFormatSigned).size(), 1000u);
  }
}

TEST_F(SearchEngineTest, NarrowingKeepsTheCountAndDropsEveryHitOfAnUnreadablePage) {
  target.Map(kData, 3 * kPage);
  // Values in each of the three pages, the first and the last word of the range among them.
  const std::vector<uint32_t> planted = {
      kData + 4,         kData + 0x100,          kData + kPage,
      kData + kPage + 8, kData + 2 * kPage + 12, kData + 3 * kPage - 4};
  for (uint32_t at : planted) target.PokeValue<int32_t>(at, 50);
  Search(Params(kWidth32, kFormatSigned, kBecame, "50"));
  ASSERT_EQ(Live(), planted);
  // Following pages with hits are read at once.
  const int readsBefore = target.readCount;
  Search(Params(kWidth32, kFormatSigned, kOther, "0"));
  EXPECT_EQ(target.readCount - readsBefore, 1);
  EXPECT_EQ(Live(), planted);

  target.PokeValue<int32_t>(kData + 4, 49);
  target.PokeValue<int32_t>(kData + 2 * kPage + 12, 40);
  // Page 1 becomes unreadable, so its two hits are deleted whatever they hold; the decrease
  // without a value keeps only 50 to 49 and 50 to 40.
  target.FailReads(kData + kPage, kPage);
  TakeMessages();
  EXPECT_EQ(Search(Params(kWidth32, kFormatSigned, kDecreased)), SearchOutcome::kNarrowed);
  // Narrowing shows no message.
  EXPECT_TRUE(ui.messages.empty());
  // HitCount keeps all 6 places, deleted ones included.
  EXPECT_EQ(search.HitCount(), 6);
  EXPECT_EQ(Live(), (std::vector<uint32_t>{kData + 4, kData + 2 * kPage + 12}));
  // previous is the value read now, recorded the one from the first search.
  EXPECT_EQ(search.Hits()[0].previous, 49u);
  EXPECT_EQ(search.Hits()[0].recorded, 50u);
  // Deleted hits stay deleted, whatever their place holds now.
  target.PokeValue<int32_t>(kData + 0x100, 40);
  Search(Params(kWidth32, kFormatSigned, kOther, "0"));
  EXPECT_EQ(Live(), (std::vector<uint32_t>{kData + 4, kData + 2 * kPage + 12}));
  EXPECT_EQ(search.HitCount(), 6);
}

TEST_F(SearchEngineTest, ListedHitsAreRefreshedSoSameAsBeforeComparesTheFirstThousandAnew) {
  target.Map(kData, 2 * kPage);
  for (uint32_t i = 0; i < 1500; ++i) target.PokeValue<int32_t>(kData + 4 * i, 7);
  Search(Params(kWidth32, kFormatSigned, kBecame, "7"));
  ASSERT_EQ(search.HitCount(), 1500);
  for (uint32_t i = 0; i < 1500; ++i) target.PokeValue<int32_t>(kData + 4 * i, 8);
  // Only the first 1000 hits are listed and re-read; row 999 is at 0x400000 + 4 * 999 = 0x400F9C,
  // recorded 7, now 8.
  const std::vector<HitRow> rows = search.RefreshListedHits(kFormatSigned);
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_EQ(rows[999].addressText, "00400F9C");
  EXPECT_EQ(rows[0].recordedText, "7");
  EXPECT_EQ(rows[0].valueText, "8");
  // Compared with the last value read, the 1000 re-read hits saw 8 and still match; the 500
  // unlisted ones still hold 7 and drop out.
  Search(Params(kWidth32, kFormatSigned, kBecame));  // "前回と同じ"
  EXPECT_EQ(Live().size(), 1000u);
  EXPECT_EQ(Live().back(), kData + 4 * 999);
}

TEST_F(SearchEngineTest, ListedValuesFollowTheFormat) {
  struct Case {
    uint32_t value;
    int32_t width;
    int32_t format;
    const char* text;
  };
  // Signed and unsigned follow the width; hex and character give 0x and uppercase digits, not
  // padded at these widths.
  const Case cases[] = {
      {0xFF, kWidth8, kFormatSigned, "-1"},
      {0xFF, kWidth8, kFormatUnsigned, "255"},
      {0xFF, kWidth8, kFormatHex, "0xFF"},
      {0xFF, kWidth8, kFormatCharacter, "0xFF"},
      {0x8000, kWidth16, kFormatSigned, "-32768"},
      {0x80000000, kWidth32, kFormatSigned, "-2147483648"},
      {0xFFFFFFFF, kWidth32, kFormatUnsigned, "4294967295"},
      {0xABC, kWidth32, kFormatCharacter, "0xABC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSearchEngine::FormatValue(c.value, c.width, c.format), c.text) << c.text;
  }
}

TEST_F(SearchEngineTest, RangeTextsAreHexadecimal) {
  target.Map(kData, kPage);
  target.PokeValue<int32_t>(kData + 0x10, 12345);
  struct Case {
    const char* start;
    const char* end;
    int32_t hits;
  };
  // The value 12345 sits at 0x400010.
  const Case cases[] = {
      {"0x400000", "0x401000", 1}, {"400000", "401000", 1},
      {"", "401000", 1},           {"400012", "401000", 1},  // rounded down to 400010
      {"401000", "400000", 0},                               // end below start
      {"1G", "401000", 0},                                   // an unreadable start is FFFFFFFF
      {"400000", "400010", 0},                               // the end cuts the examined length
  };
  for (const Case& c : cases) {
    hitListActive = false;
    SearchParams params = Params(kWidth32, kFormatSigned, kBecame, "12345");
    params.startText = c.start;
    params.endText = c.end;
    Search(params);
    EXPECT_EQ(search.HitCount(), c.hits) << c.start << "-" << c.end;
    // A count message ends every search, even over an empty range.
    EXPECT_EQ(TakeMessages().back(), std::to_string(c.hits) + "件ヒットしました。");
  }
}

TEST_F(SearchEngineTest, LargeReadsGiveThePageByPageResultsAroundAnUnreadablePage) {
  // One region of 200 pages (more than one large read) whose page 100
  // cannot be read, then a second region.
  const uint32_t second = kData + 256 * kPage;
  target.Map(kData, 200 * kPage);
  target.Map(second, 2 * kPage, true, false);
  const std::vector<uint32_t> planted = {
      kData,
      kData + 63 * kPage + kPage - 4,  // last value of a large read
      kData + 64 * kPage,              // first value of the next
      kData + 99 * kPage + 8,
      kData + 100 * kPage + 8,  // in the unreadable page
      kData + 101 * kPage,      // after it: skipped with the rest of the region
      kData + 199 * kPage,
      second + kPage + 4,
  };
  for (uint32_t at : planted) target.PokeValue<uint32_t>(at, 0xDEADBEEF);
  // Page 100 cannot be read.
  target.FailReads(kData + 100 * kPage, kPage);
  SearchParams params = Params(kWidth32, kFormatHex, kBecame, "DEADBEEF");
  params.startText = HexText(kData);
  params.endText = HexText(second + 2 * kPage);
  Search(params);
  // Values up to page 99 are found, the one in page 100 and all after it in that region are lost,
  // and the second region is still searched, with one debug line for the failure.
  EXPECT_EQ(Live(),
            (std::vector<uint32_t>{planted[0], planted[1], planted[2], planted[3], planted[7]}));
  EXPECT_EQ(debug, std::vector<std::string>{"メモリ読み取りに失敗しました。\n"});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"5件ヒットしました。"});
}

TEST_F(SearchEngineTest, SnapshotSearchSkipsABlockItCannotReadAgain) {
  target.Map(kData, kPage);
  target.Map(kData + 0x10000, kPage);
  // The snapshot holds zeros of both pages; the first then fails to read, so its 3 is missed and
  // only the second page's 3 is found.
  Snapshot(kData, kData + 0x11000);
  target.FailReads(kData, kPage);
  target.PokeValue<int16_t>(kData + 2, 3);
  target.PokeValue<int16_t>(kData + 0x10002, 3);
  Search(Params(kWidth16, kFormatSigned, kOther));  // "違う"
  EXPECT_EQ(Live(), std::vector<uint32_t>{kData + 0x10002});
  EXPECT_EQ(debug, std::vector<std::string>{"サーチ時、メモリ読み取りに失敗しました"});
  // recorded is the snapshot's 0, previous the 3 read now.
  EXPECT_EQ(search.Hits()[0].recorded, 0u);
  EXPECT_EQ(search.Hits()[0].previous, 3u);
}

TEST_F(SearchEngineTest, AHitRunningIntoTheNextPageIsNarrowedByItsOwnValue) {
  target.Map(kData, 2 * kPage);
  // across is 2 bytes before the page end, so the 4-byte value has two bytes in each page.
  const uint32_t across = kData + kPage - 2;
  target.Poke(across, "WXYZ", 4);
  Snapshot(kData, kData + 2 * kPage);
  Search(Params(kWidth32, kFormatCharacter, kBecame, "WXYZ"));
  ASSERT_EQ(Live(), std::vector<uint32_t>{across});
  // Only the half in the next page changes, and narrowing still matches the new text, so the whole
  // 4 bytes are read again.
  target.Poke(across, "WXAB", 4);
  Search(Params(kWidth32, kFormatCharacter, kBecame, "WXAB"));
  EXPECT_EQ(Live(), std::vector<uint32_t>{across});
  // Once the next page fails, the hit is dropped even though its first half can be read.
  target.FailReads(kData + kPage, kPage);
  Search(Params(kWidth32, kFormatCharacter, kOther, "0"));
  EXPECT_TRUE(Live().empty());
}

TEST_F(SearchEngineTest, HitsOutliveTheTargetAndRewriteAtTheirWidth) {
  target.Map(kData, kPage);
  target.PokeValue<uint32_t>(kData + 0x20, 0x11112222);
  // 8738 is 0x2222, the low half of 0x11112222 at a 16-bit step.
  Search(Params(kWidth16, kFormatUnsigned, kBecame, "8738"));  // 0x2222
  ASSERT_EQ(Live(), std::vector<uint32_t>{kData + 0x20});
  // Only the hit's 16 bits are written: 0x1234 lands and the 0x1111 above it stays; 0x1234 is
  // 4660.
  EXPECT_TRUE(search.WriteValue(kData + 0x20, 0xABCD1234));
  EXPECT_EQ(target.PeekValue<uint32_t>(kData + 0x20), 0x11111234u);
  EXPECT_EQ(search.RefreshListedHits(kFormatUnsigned).at(0).valueText, "4660");
  engine.Detach();
  // After detaching, writes fail, but the hit list keeps its width and format.
  EXPECT_FALSE(search.WriteValue(kData + 0x20, 1));
  EXPECT_EQ(search.HitWidth(), kWidth16);
  EXPECT_EQ(search.HitFormat(), kFormatUnsigned);
  target.PokeValue<uint16_t>(kData + 0x20, 1);
  const std::vector<HitRow> rows = search.RefreshListedHits(kFormatUnsigned);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].recordedText, "8738");
  EXPECT_EQ(rows[0].valueText, "4660");  // the last value read
  // ResetHits empties the list, so the count drops to 0.
  search.ResetHits();
  EXPECT_EQ(search.HitCount(), 0);
}

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// Floating point of both widths, each condition against a snapshot: places
// that went up, down, stayed, turned NaN, changed only their sign of zero.
TEST_F(SearchEngineTest, FloatingPointConditionsCompareNumbersAndSameOrDifferentTheBits) {
  target.Map(kData, kPage);
  const auto check = [&](auto zero, int32_t width) {
    using T = decltype(zero);
    const T inf = std::numeric_limits<T>::infinity();
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // Slot by slot: 1 to 2.5 rises, 5 to 4 falls, NaN stays NaN, 0 to -0 changes only the sign
    // bit, 3 stays, 1 becomes NaN, -inf becomes inf.
    const T before[] = {1, 5, nan, 0, 3, 1, -inf};
    const T after[] = {2.5, 4, nan, -T{0}, 3, nan, inf};
    // Slots follow each other at the type's size, so the snapshot covers exactly the seven values.
    const auto at = [](int slot) { return kData + slot * static_cast<uint32_t>(sizeof(T)); };
    for (int slot = 0; slot < 7; ++slot) target.PokeValue<T>(at(slot), before[slot]);
    Snapshot(kData, at(7));
    for (int slot = 0; slot < 7; ++slot) target.PokeValue<T>(at(slot), after[slot]);
    struct Case {
      int32_t condition;
      std::optional<std::string> value;
      std::vector<int> slots;
    };
    // With a value the conditions compare numbers read now, e.g. increased by 1.5 takes only 1 to
    // 2.5 and at least 3 takes 4, 3 and inf; without one they compare with the snapshot.
    const Case cases[] = {
        {kBecame, "2.5", {0}},
        {kBecame, "0", {3}},                  // -0 rounds to 0
        {kOther, "2.5", {1, 2, 3, 4, 5, 6}},  // NaN is other than any number
        {kIncreased, "1.5", {0}},
        {kDecreased, "1", {1}},
        {kAtLeast, "3", {1, 4, 6}},
        {kAbove, "3", {1, 6}},
        {kAtMost, "0", {3}},
        {kBelow, "2.5", {3}},
        {kBecame, std::nullopt, {2, 4}},  // the same bits, NaN included
        {kOther, std::nullopt, {0, 1, 3, 5, 6}},
        {kIncreased, std::nullopt, {0, 6}},
        {kDecreased, std::nullopt, {1}},
    };
    for (const Case& c : cases) {
      hitListActive = false;
      Search(Params(width, kFormatFloat, c.condition, c.value));
      std::vector<uint32_t> expected;
      for (int slot : c.slots) expected.push_back(at(slot));
      EXPECT_EQ(Live(), expected) << sizeof(T) << " " << c.condition << " "
                                  << c.value.value_or("-");
    }
  };
  check(float{}, kWidth32);
  check(double{}, kWidth64);
  // The snapshot keeps the value it saw, the bits of the type.
  EXPECT_EQ(search.Hits()[0].recorded, std::bit_cast<uint64_t>(5.0));
  EXPECT_EQ(search.Hits()[0].previous, std::bit_cast<uint64_t>(4.0));
}

TEST_F(SearchEngineTest, AFloatingPointValueFindsWhatRoundsToItAtTheTypedDecimals) {
  target.Map(kData, kPage);
  struct Case {
    const char* typed;
    std::vector<float> floats;  // each slot: whether it is found follows
    std::vector<bool> found;
  };
  // 100.45f lies just below 100.45, 100.55f just above 100.55.
  const Case floatCases[] = {
      {"100.5",
       {100.45f, std::nextafter(100.45f, kInfF), std::nextafter(100.55f, 0.f), 100.55f, 100.5f},
       {false, true, true, false, true}},
      {"100",
       {99.5f, 100.5f, std::nextafter(100.5f, 0.f), std::nextafter(99.5f, 0.f)},
       {true, false, true, false}},
      {"-3", {-3.5f, -2.5f, -3.f, std::nextafter(-2.5f, 0.f)}, {true, false, true, false}},
      {"3e2", {300.f, 299.5f, 300.5f}, {true, true, false}},
      {"1.25e1", {12.45f, 12.5f, 12.55f}, {false, true, false}},
      {"-0", {0.f, -0.f, 0.4f, -0.5f, kNaNf, kInfF}, {true, true, true, true, false, false}},
  };
  // A value typed with d decimals finds numbers from half a unit of its last decimal below it,
  // inclusive, to half a unit above, exclusive, counting the exponent: "100.5" finds [100.45,
  // 100.55), "3e2" finds [299.5, 300.5), "1.25e1" finds [12.45, 12.55).
  for (const Case& c : floatCases) {
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < c.floats.size(); ++i) {
      target.PokeValue<float>(kData + 4 * i, c.floats[i]);
      if (c.found[i]) expected.push_back(kData + 4 * i);
    }
    SearchParams params = Params(kWidth32, kFormatFloat, kBecame, c.typed);
    // The range ends after this case's slots, so slots left from an earlier, longer case are not
    // searched.
    params.endText = HexText(kData + 4 * c.floats.size());
    hitListActive = false;
    Search(params);
    EXPECT_EQ(Live(), expected) << c.typed;
  }
  // The double nearest 100.45 lies above it, the one nearest 100.55 below.
  const double doubles[] = {100.45, std::nextafter(100.45, 0.), 100.55,
                            std::nextafter(100.55, 1000.)};
  // Doubles at a step of 8: 100.45 and 100.55 as written fall inside the interval and are found,
  // their outer neighbours are not.
  for (size_t i = 0; i < 4; ++i) target.PokeValue<double>(kData + 8 * i, doubles[i]);
  SearchParams params = Params(kWidth64, kFormatFloat, kBecame, "100.5");
  params.endText = HexText(kData + 32);
  hitListActive = false;
  Search(params);
  EXPECT_EQ(Live(), (std::vector<uint32_t>{kData, kData + 16}));
  EXPECT_EQ(TakeMessages().back(), "2件ヒットしました。");
}

TEST_F(SearchEngineTest, WideValuesStepByTheirWidthAndNeverRunPastAPageOrTheRange) {
  target.Map(kData, 2 * kPage);
  target.PokeValue<float>(kData + 2, 7.5f);  // not at a multiple of 4
  target.PokeValue<float>(kData + 8, 7.5f);
  target.PokeValue<double>(kData + 0x104, 7.5);  // not at a multiple of 8
  target.PokeValue<double>(kData + 0x110, 7.5);
  target.PokeValue<int64_t>(kData + 0x204, 1234567890123);
  target.PokeValue<int64_t>(kData + 0x210, 1234567890123);
  target.Poke(kData + kPage - 4, "ABCDEFGH", 8);  // across the page end
  target.Poke(kData + kPage + 3, "ABCDEFGH", 8);
  struct Case {
    int32_t width;
    int32_t format;
    const char* value;
    std::vector<uint32_t> found;
  };
  // Floats step by 4 and 64-bit values by 8, so values off those steps are missed; 64-bit
  // characters step by one byte, and the one across the page end is not taken.
  const Case cases[] = {
      {kWidth32, kFormatFloat, "7.5", {kData + 8}},
      {kWidth64, kFormatFloat, "7.5", {kData + 0x110}},
      {kWidth64, kFormatSigned, "1234567890123", {kData + 0x210}},
      {kWidth64, kFormatCharacter, "ABCDEFGH", {kData + kPage + 3}},
  };
  for (const Case& c : cases) {
    // By value and against a snapshot, with the same result.
    for (bool snapshot : {false, true}) {
      snapshotTaken = hitListActive = false;
      if (snapshot) Snapshot(kData, kData + 2 * kPage);
      Search(Params(c.width, c.format, kBecame, c.value));
      EXPECT_EQ(Live(), c.found) << c.value << (snapshot ? " snapshot" : "");
    }
  }
  // A double the range's end cuts is not taken.
  SearchParams params = Params(kWidth64, kFormatFloat, kBecame, "7.5");
  params.startText = HexText(kData + 0x100);
  // The range ends at 0x117, one byte short of the double at 0x110.
  params.endText = HexText(kData + 0x117);
  snapshotTaken = hitListActive = false;
  Search(params);
  EXPECT_TRUE(Live().empty());
}

TEST_F(SearchEngineTest, SixtyFourBitIntegersAreSignedOnlyInTheSignedFormat) {
  target.Map(kData, kPage);
  target.PokeValue<int64_t>(kData, -1);
  target.PokeValue<int64_t>(kData + 8, 5);
  // 2^40 + 7 is 1099511627783, 0x10000000007.
  target.PokeValue<int64_t>(kData + 16, (int64_t{1} << 40) + 7);
  target.PokeValue<int64_t>(kData + 24, INT64_MAX);
  Snapshot(kData, kData + 32);
  // The last slot goes from INT64_MAX to INT64_MIN after the snapshot.
  target.PokeValue<int64_t>(kData + 24, INT64_MIN);
  struct Case {
    int32_t format;
    int32_t condition;
    const char* value;
    std::vector<uint32_t> found;
  };
  // Unsigned, -1 and INT64_MIN are above 2^32 as 2^64 - 1 and 2^63; increased by 1 and decreased
  // by 2^64 - 1 both take INT64_MAX to INT64_MIN modulo 2^64.
  const Case cases[] = {
      {kFormatSigned, kAtLeast, "0", {kData + 8, kData + 16}},
      {kFormatUnsigned, kAtLeast, "0", {kData, kData + 8, kData + 16, kData + 24}},
      {kFormatSigned, kBelow, "0", {kData, kData + 24}},
      {kFormatUnsigned, kAbove, "4294967296", {kData, kData + 16, kData + 24}},
      {kFormatSigned, kBecame, "1099511627783", {kData + 16}},  // above 2^32
      {kFormatHex, kBecame, "0x10000000007", {kData + 16}},
      {kFormatHex, kBecame, "FFFFFFFFFFFFFFFF", {kData}},
      {kFormatSigned, kIncreased, "1", {kData + 24}},  // modulo 2^64
      {kFormatUnsigned, kDecreased, "18446744073709551615", {kData + 24}},
  };
  for (const Case& c : cases) {
    hitListActive = false;
    Search(Params(kWidth64, c.format, c.condition, c.value));
    EXPECT_EQ(Live(), c.found) << c.format << "/" << c.condition << " " << c.value;
  }
}

TEST_F(SearchEngineTest, WideTypedValuesAndListedValues) {
  struct Typed {
    const char* text;
    int32_t format;
    uint64_t value;
  };
  // Decimal texts saturate at the type's ends: twenty nines give INT64_MAX or UINT64_MAX and minus
  // twenty nines INT64_MIN; hex longer than 16 digits keeps its low 16; characters take the first
  // 8 bytes, little-endian.
  const Typed typed[] = {
      {"-1", kFormatUnsigned, UINT64_MAX},
      {"99999999999999999999", kFormatSigned, INT64_MAX},
      {"99999999999999999999", kFormatUnsigned, UINT64_MAX},
      {"-99999999999999999999", kFormatSigned, uint64_t{1} << 63},
      {" 4294967296x", kFormatSigned, uint64_t{1} << 32},
      {"123456789ABCDEF01", kFormatHex, 0x23456789ABCDEF01},
      {"1G", kFormatHex, UINT64_MAX},
      {"ABCDEFGHIJ", kFormatCharacter, 0x4847464544434241},
  };
  for (const Typed& c : typed) {
    EXPECT_EQ(CSearchEngine::ReadTypedValue(c.text, c.format, kWidth64), c.value) << c.text;
  }
  struct Listed {
    uint64_t value;
    int32_t width;
    int32_t format;
    const char* text;
  };
  // 64-bit hex and character pad to 16 digits; floats list with up to 7 significant digits, so
  // 16777216 shows as 16777220, doubles with up to 15.
  const Listed listed[] = {
      {UINT64_MAX, kWidth64, kFormatSigned, "-1"},
      {UINT64_MAX, kWidth64, kFormatUnsigned, "18446744073709551615"},
      {0x1DEADBEEF, kWidth64, kFormatHex, "0x00000001DEADBEEF"},
      {0x4142, kWidth64, kFormatCharacter, "0x0000000000004142"},
      {std::bit_cast<uint32_t>(100.45f), kWidth32, kFormatFloat, "100.45"},
      {std::bit_cast<uint32_t>(16777216.f), kWidth32, kFormatFloat, "16777220"},
      {std::bit_cast<uint32_t>(-1e20f), kWidth32, kFormatFloat, "-1e+20"},
      {std::bit_cast<uint32_t>(kNaNf), kWidth32, kFormatFloat, "nan"},
      {std::bit_cast<uint64_t>(0.1), kWidth64, kFormatFloat, "0.1"},
      {std::bit_cast<uint64_t>(1.0 / 3), kWidth64, kFormatFloat, "0.333333333333333"},
      {std::bit_cast<uint64_t>(-0.0), kWidth64, kFormatFloat, "-0"},
  };
  for (const Listed& c : listed) {
    EXPECT_EQ(CSearchEngine::FormatValue(c.value, c.width, c.format), c.text) << c.text;
  }
}

TEST_F(SearchEngineTest, FloatingPointIsRefusedAtOtherWidthsAndForTextThatIsNoNumber) {
  target.Map(kData, kPage);
  target.PokeValue<float>(kData + 4, 2.5f);
  // Floating point is taken only at 32 or 64 bits.
  for (int32_t width : {kWidth8, kWidth16}) {
    EXPECT_EQ(Search(Params(width, kFormatFloat, kBecame, "1")), SearchOutcome::kRefused);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"浮動小数点は32bitか64bitでサーチしてください。"});
  }
  // Text with letters, trailing junk, a bare exponent, two signs or a hex prefix is refused, as is
  // the empty text; surrounding spaces are accepted, as the next search shows.
  for (const char* text : {"", "abc", "1.5x", "1e", "--1", "0x10"}) {
    EXPECT_EQ(Search(Params(kWidth32, kFormatFloat, kBecame, text)), SearchOutcome::kRefused);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"数値を入力してください。"}) << text;
  }
  // Refused searches leave no hit list.
  EXPECT_FALSE(hitListActive);
  ASSERT_EQ(Search(Params(kWidth32, kFormatFloat, kBecame, " 2.5 ")), SearchOutcome::kFirstSearch);
  ASSERT_EQ(Live(), std::vector<uint32_t>{kData + 4});
  // Narrowing keeps the hit list's width and type whatever is asked; a text
  // that is no number changes nothing.
  EXPECT_EQ(Search(Params(kWidth8, kFormatFloat, kBecame, "x")), SearchOutcome::kRefused);
  target.PokeValue<float>(kData + 4, 3.75f);
  // The request asks for 8-bit signed, yet 1.25 is read as a float: 2.5 to 3.75 rose by 1.25.
  EXPECT_EQ(Search(Params(kWidth8, kFormatSigned, kIncreased, "1.25")), SearchOutcome::kNarrowed);
  EXPECT_EQ(Live(), std::vector<uint32_t>{kData + 4});
  // previous holds the float's bits.
  EXPECT_EQ(search.Hits()[0].previous, std::bit_cast<uint32_t>(3.75f));
  EXPECT_EQ(search.HitWidth(), kWidth32);
  target.PokeValue<float>(kData + 4, kNaNf);
  // NaN is not at least 0, so the last hit drops.
  Search(Params(kWidth64, kFormatFloat, kAtLeast, "0"));
  EXPECT_TRUE(Live().empty());
}

TEST_F(SearchEngineTest, WideRewritesTakeWholeNumbersOfTheTypeAndWriteItsWidth) {
  struct Case {
    const char* text;
    bool hex;
    int32_t width;
    int32_t format;
    std::optional<uint64_t> bytes;
  };
  // Unlike typed search values, rewrite texts must be whole numbers of the type: out of range,
  // trailing letters, too many hex digits, or hex for a float give nothing instead of being
  // saturated or cut.
  const Case cases[] = {
      {"12.5", false, kWidth32, kFormatFloat, std::bit_cast<uint32_t>(12.5f)},
      {"-1e-3", false, kWidth64, kFormatFloat, std::bit_cast<uint64_t>(-1e-3)},
      {"1e39", false, kWidth32, kFormatFloat, std::nullopt},  // beyond float
      {"1e39", false, kWidth64, kFormatFloat, std::bit_cast<uint64_t>(1e39)},
      {"12.5", true, kWidth32, kFormatFloat, std::nullopt},
      {"abc", false, kWidth64, kFormatFloat, std::nullopt},
      {"-1", false, kWidth64, kFormatSigned, UINT64_MAX},
      {"18446744073709551615", false, kWidth64, kFormatUnsigned, UINT64_MAX},
      {"18446744073709551616", false, kWidth64, kFormatUnsigned, std::nullopt},
      {"-9223372036854775809", false, kWidth64, kFormatSigned, std::nullopt},
      {"12abc", false, kWidth64, kFormatSigned, std::nullopt},
      {"0x1FFFFFFFFF", true, kWidth64, kFormatHex, 0x1FFFFFFFFF},
      {"12345678901234567", true, kWidth64, kFormatHex, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSearchEngine::ReadRewriteValue(c.text, c.hex, c.width, c.format), c.bytes) << c.text;
  }
  target.Map(kData, kPage);
  target.PokeValue<uint64_t>(kData + 8, 0x1111111111111111);
  Search(Params(kWidth64, kFormatHex, kBecame, "1111111111111111"));
  ASSERT_EQ(Live(), std::vector<uint32_t>{kData + 8});
  // At 64 bits all eight bytes are written.
  EXPECT_TRUE(search.WriteValue(kData + 8, 0x0123456789ABCDEF));
  EXPECT_EQ(target.PeekValue<uint64_t>(kData + 8), 0x0123456789ABCDEFu);
  EXPECT_EQ(search.RefreshListedHits(kFormatHex).at(0).valueText, "0x0123456789ABCDEF");
}

// Random memory whose values repeat often enough for every condition to keep
// some: bytes from a small set, and floats and doubles from one with NaN,
// infinities and both zeros, in random 8-byte pieces.
std::vector<uint8_t> RandomValues(std::mt19937& random, size_t size) {
  static const uint8_t kBytes[] = {0, 1, 2, 0x80, 0xFF};
  static const float kFloats[] = {0.f, -0.f, 1.f, 1.5f, 2.f, -1.f, kNaNf, kInfF};
  static const double kDoubles[] = {0., -0., 1., 1.5, 2., -1., std::nan(""), -HUGE_VAL};
  std::vector<uint8_t> bytes(size);
  // Only whole 8-byte pieces are filled; a shorter tail stays zero.
  for (size_t at = 0; at + 8 <= size; at += 8) {
    // Each piece is eight bytes from the small set, two floats or one double.
    switch (random() % 3) {
      case 0:
        for (size_t i = 0; i < 8; ++i) bytes[at + i] = kBytes[random() % std::size(kBytes)];
        break;
      case 1:
        for (size_t i = 0; i < 8; i += 4) {
          std::memcpy(&bytes[at + i], &kFloats[random() % std::size(kFloats)], 4);
        }
        break;
      default:
        std::memcpy(&bytes[at], &kDoubles[random() % std::size(kDoubles)], 8);
    }
  }
  return bytes;
}

// Every width, format and condition, as value search and as snapshot
// search, over ranges that end anywhere in a vector: the vector scans give
// exactly the hits of the scalar one, in the same order, hit limit included.
TEST_F(SearchEngineTest, VectorScansGiveExactlyTheScalarHits) {
  constexpr uint32_t kSize = 3 * kPage;
  target.Map(kData, kSize);
  // Scalar is the reference; the vector kinds compared are SSE2 always and AVX2 where the machine
  // has it.
  std::vector<ScanKind> kinds = {ScanKind::kSse2};
  if (ScanKindAvailable(ScanKind::kAvx2)) kinds.push_back(ScanKind::kAvx2);
  // A fixed seed makes any failure repeat.
  std::mt19937 random(22);
  const auto hitsWith = [&](ScanKind kind, const SearchParams& params) {
    search.SetScanKind(kind);
    hitListActive = false;
    Search(params);
    return search.Hits();
  };
  const auto same = [](const std::vector<SearchHit>& a, const std::vector<SearchHit>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
      return x.address == y.address && x.previous == y.previous && x.recorded == y.recorded;
    });
  };
  int compared = 0;
  // Ends the range 0 to 33 bytes short of the mapping, so scans stop at varied offsets within a
  // vector.
  for (uint32_t endCut : {0u, 1u, 3u, 6u, 13u, 31u, 33u}) {
    const std::vector<uint8_t> before = RandomValues(random, kSize);
    target.Poke(kData, before.data(), kSize);
    snapshotTaken = false;
    Snapshot(kData, kData + kSize - endCut);
    std::vector<uint8_t> after = before;
    // kSize / 16 = 768 bytes are copied from random places, so some values change and most stay.
    for (uint32_t i = 0; i < kSize / 16; ++i) after[random() % kSize] = before[random() % kSize];
    target.Poke(kData, after.data(), kSize);
    for (int32_t width = kWidth8; width <= kWidth64; ++width) {
      for (int32_t format = kFormatSigned; format <= kFormatFloat; ++format) {
        if (format == kFormatFloat && width < kWidth32) continue;
        // Each value is one RandomValues produces, so conditions with a value can keep hits.
        const std::string value = format == kFormatFloat       ? "1.5"
                                  : format == kFormatCharacter ? std::string("\x01", 1)
                                                               : "1";
        std::vector<SearchParams> searches;
        for (int32_t condition = 0; condition < 8; ++condition) {
          searches.push_back(Params(width, format, condition, value));
          // Conditions 0 to 3 also run without a value, against the snapshot; 4 to 7 need one.
          if (condition < 4) searches.push_back(Params(width, format, condition));
        }
        for (bool snapshot : {true, false}) {
          snapshotTaken = snapshot;
          for (SearchParams params : searches) {
            // Without a snapshot only condition 0 with a value can run.
            if (!snapshot && (params.condition != 0 || !params.valueGiven)) continue;
            params.endText = HexText(kData + kSize - endCut);
            const std::vector<SearchHit> reference = hitsWith(ScanKind::kScalar, params);
            for (ScanKind kind : kinds) {
              EXPECT_TRUE(same(hitsWith(kind, params), reference))
                  << "kind " << static_cast<int>(kind) << " width " << width << " format " << format
                  << " condition " << params.condition << " value " << params.valueGiven
                  << " snapshot " << snapshot << " end cut " << endCut;
              ++compared;
            }
          }
        }
      }
    }
  }
  // Guards against the loops skipping every comparison.
  EXPECT_GT(compared, 500);
}

}  // namespace

namespace {

// Three regions of 1 MiB, each four large reads, with the byte 3 at every
// `every`-th byte, and the pages named by `failing` unreadable. At every 8th
// byte the hit limit falls in the first region's last read.
struct ShareCase {
  const char* name;
  uint32_t every;
  std::vector<uint32_t> failing;  // offsets from kData
  // When set, the search finds places that changed since a snapshot instead of searching for the
  // value 3.
  bool snapshot;
};

}  // namespace

// Several threads share a first search; together they find exactly what one
// scan finds: the hits in order up to the one beyond the limit, the same
// messages, and the debug lines of the read failures met before stopping.
TEST_F(SearchEngineTest, SharedScansGiveExactlyWhatOneScanGives) {
  const uint32_t regions[] = {kData, kData + 2 * kMiB, kData + 4 * kMiB};
  for (uint32_t base : regions) target.Map(base, kMiB);
  const ShareCase cases[] = {
      {"no failure, below the limit", 32, {}, false},
      {"failure inside the middle region", 32, {2 * kMiB + 300 * 1024}, false},
      {"failures in two regions", 32, {100 * 1024, 4 * kMiB + 800 * 1024}, false},
      {"limit, failures after it", 8, {900 * 1024, 4 * kMiB + 8 * 1024}, false},
      {"failure before the limit", 8, {200 * 1024}, false},
      {"snapshot, below the limit", 32, {2 * kMiB}, true},
      {"snapshot, limit, failures around it", 8, {4096, 500 * 1024, 2 * kMiB + 4096}, true},
  };
  for (const ShareCase& c : cases) {
    for (uint32_t base : regions) {
      target.Unmap(base, kMiB);
      target.Map(base, kMiB);
      // Every 32nd byte gives 32768 per region, 98304 in all, under the limit; every 8th gives
      // 131072 in the first region alone, so the limit falls there.
      for (uint32_t at = 0; at < kMiB; at += c.every) target.PokeValue<uint8_t>(base + at, 3);
    }
    SearchParams params = Params(kWidth8, kFormatSigned, kBecame, "3");
    params.startText = HexText(kData);
    params.endText = HexText(kData + 5 * kMiB);
    snapshotTaken = false;
    if (c.snapshot) {
      // The snapshot is taken by one reader; every planted 3 then becomes 4, so a search for
      // changed values finds the same places.
      search.SetShareCount(1);
      Snapshot(kData, kData + 5 * kMiB);
      for (uint32_t base : regions) {
        for (uint32_t at = 0; at < kMiB; at += c.every) target.PokeValue<uint8_t>(base + at, 4);
      }
      params = Params(kWidth8, kFormatSigned, kOther);  // "違う"
    }
    // Reads fail only from here on, so the failures meet the search and not the snapshot.
    for (uint32_t offset : c.failing) target.FailReads(kData + offset, kPage);

    struct Outcome {
      std::vector<uint32_t> addresses;
      std::vector<uint64_t> values;
      std::vector<std::string> messages;
      std::vector<std::string> debug;
    };
    const auto searchWith = [&](size_t shares) {
      search.SetShareCount(shares);
      hitListActive = false;
      TakeMessages();
      debug.clear();
      Search(params);
      Outcome outcome{{}, {}, TakeMessages(), debug};
      for (const SearchHit& hit : search.Hits()) {
        outcome.addresses.push_back(hit.address);
        // previous and recorded are bytes here, so previous << 8 | recorded packs both, e.g. 4 and
        // 3 give 0x403.
        outcome.values.push_back(hit.previous << 8 | hit.recorded);
      }
      return outcome;
    };
    // One share is the reference that the shared runs must equal in hits, values, messages and
    // debug lines.
    const Outcome reference = searchWith(1);
    EXPECT_FALSE(reference.addresses.empty()) << c.name;
    for (size_t shares : {2, 3, 4, 7}) {
      const Outcome shared = searchWith(shares);
      EXPECT_EQ(shared.addresses, reference.addresses) << c.name << ", " << shares << " shares";
      EXPECT_EQ(shared.values, reference.values) << c.name << ", " << shares << " shares";
      EXPECT_EQ(shared.messages, reference.messages) << c.name << ", " << shares << " shares";
      EXPECT_EQ(shared.debug, reference.debug) << c.name << ", " << shares << " shares";
    }
  }
}
