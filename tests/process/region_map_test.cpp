// SPDX-License-Identifier: GPL-3.0-or-later
// A region walk that reads a target's mappings once must give exactly the
// regions that a query reading them afresh gives: on real targets (a
// program loaded low, one loaded far above 4 GiB) and on made-up mappings.
#include "process/region_map.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "process/linux_process_services.h"
#include "tests/support/target_process.h"

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint32_t kPage = 4096;

void ExpectSameRegion(const std::optional<MemoryRegion>& walked,
                      const std::optional<MemoryRegion>& queried, uint64_t address) {
  SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << address);
  ASSERT_EQ(walked.has_value(), queried.has_value());
  if (!queried) return;
  EXPECT_EQ(walked->base, queried->base);
  EXPECT_EQ(walked->size, queried->size);
  EXPECT_EQ(walked->committed, queried->committed);
  EXPECT_EQ(walked->readable, queried->readable);
  EXPECT_EQ(walked->writable, queried->writable);
}

// Walks the whole window as the search does, and also asks at a few
// addresses inside each region: the first byte after its base, its middle
// and its last byte.
void ExpectWalkMatchesQueries(CProcessHandle& handle) {
  const std::unique_ptr<CRegionWalk> walk = handle.BeginRegionWalk();
  int regions = 0;
  for (uint64_t address = 0; address < k4GiB; ++regions) {
    const std::optional<MemoryRegion> queried = handle.QueryRegion(static_cast<uint32_t>(address));
    ASSERT_TRUE(queried);
    ExpectSameRegion(walk->QueryRegion(static_cast<uint32_t>(address)), queried, address);
    const uint64_t end = uint64_t{queried->base} + queried->size;
    for (const uint64_t inside : {address + 1, address + (end - address) / 2, end - 1}) {
      ExpectSameRegion(walk->QueryRegion(static_cast<uint32_t>(inside)),
                       handle.QueryRegion(static_cast<uint32_t>(inside)), inside);
    }
    address = end;
  }
  EXPECT_GT(regions, 5);
}

TEST(RegionMapRealProcessTest, OneReadOfTheMappingsGivesWhatEachQueryGives) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* program;
  } targets[] = {
      {"loaded low, a mapping up to 4 GiB", {"--across-4g"}, TAVREL_TEST_TARGET_PATH},
      {"position-independent", {}, TAVREL_PIE_GAME_PATH},
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t.what);
    CTargetProcess target({}, t.args, t.program);
    ASSERT_TRUE(target.Ready());
    CLinuxProcessServices services;
    std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
    ASSERT_TRUE(handle);
    ExpectWalkMatchesQueries(*handle);
  }
}

// A walk answers while its handle is open; one begun after the target has
// ended answers nothing, as a query then does.
TEST(RegionMapRealProcessTest, WalkFailsOnceTheHandleIsClosedOrTheTargetHasEnded) {
  CTargetProcess target;
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);
  const std::unique_ptr<CRegionWalk> walk = handle->BeginRegionWalk();
  const uint32_t region = target.Address("region");
  ASSERT_TRUE(walk->QueryRegion(region));

  ASSERT_TRUE(target.ExitAndWaitForZombie());
  EXPECT_FALSE(handle->BeginRegionWalk()->QueryRegion(region));
  EXPECT_FALSE(handle->QueryRegion(region));
  handle->Close();
  EXPECT_FALSE(walk->QueryRegion(region));
  target.Reap();
}

// What a query does with the mappings it reads: pass over those that end
// before the address, and let the first other one decide.
std::optional<MemoryRegion> QueryByScan(const std::vector<MappingRange>& mappings,
                                        const CAddressWindow& window, uint32_t address) {
  if (mappings.empty()) return std::nullopt;
  for (const MappingRange& mapping : window.InWindowOrder(mappings)) {
    if (!window.EndsBefore(mapping, address)) return window.RegionAt(address, &mapping, kPage);
  }
  return window.RegionAt(address, nullptr, kPage);
}

// Mappings of one to three pages with gaps of zero to two pages between
// them, from first on; every third one read-only, every fifth unreadable.
std::vector<MappingRange> MadeUpMappings(uint64_t first, int count, std::mt19937& random) {
  std::vector<MappingRange> mappings;
  uint64_t at = first;
  for (int i = 0; i < count; ++i) {
    at += kPage * (random() % 3);
    const uint64_t end = at + kPage * (1 + random() % 3);
    mappings.push_back({at, end, i % 5 != 0, i % 3 != 0});
    at = end;
  }
  return mappings;
}

TEST(RegionMapTest, AnswersEveryAddressAsAScanOfTheMappingsDoes) {
  std::mt19937 random(20);
  const uint64_t highBase = 0x5555'5555'4000;
  const struct {
    const char* what;
    uint64_t windowBase;
    uint64_t firstMapping;
  } layouts[] = {
      {"window at 0", 0, 0x10000},
      {"window at 0, mappings up to its end", 0, k4GiB - 200 * kPage},
      {"window at 0, mappings before and past it", 0, k4GiB - 50 * kPage},
      {"high window, mappings before it too", highBase, highBase - 30 * kPage},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    const CAddressWindow window(layout.windowBase);
    const std::vector<MappingRange> mappings = MadeUpMappings(layout.firstMapping, 100, random);
    CRegionMap map(mappings, window, kPage);
    std::vector<uint32_t> addresses = {0, 1, kPage - 1, 0xFFFFF000, 0xFFFFFFFF};
    for (const MappingRange& mapping : mappings) {
      for (const uint64_t absolute :
           {mapping.start - 1, mapping.start, mapping.end - 1, mapping.end}) {
        if (absolute >= layout.windowBase && absolute - layout.windowBase < k4GiB) {
          addresses.push_back(static_cast<uint32_t>(absolute - layout.windowBase));
        }
      }
    }
    for (int i = 0; i < 200; ++i) addresses.push_back(static_cast<uint32_t>(random()));
    for (const uint32_t address : addresses) {
      ExpectSameRegion(map.RegionAt(address), QueryByScan(mappings, window, address), address);
    }
  }
  EXPECT_FALSE(CRegionMap({}, CAddressWindow(), kPage).RegionAt(0x1000));
}

}  // namespace
