// SPDX-License-Identifier: GPL-3.0-or-later
// The region walk on a target laid out as a 64-bit Windows program under
// Wine (wine_game): its no-access reservations are reserved address space,
// not committed memory, and every committed region of the whole address
// space, the libraries and the kernel's pages beside them included, can be
// read.
#include <gtest/gtest.h>

#include <vector>

#include "process/linux_process_services.h"
#include "tests/support/target_process.h"

namespace {

TEST(WineLayoutRealProcessTest, ReservationsAreNotCommittedAndEveryCommittedRegionReads) {
  CTargetProcess target("C:\\Games\\game.exe", {}, TAVREL_WINE_GAME_PATH);
  ASSERT_TRUE(target.Ready());
  CLinuxProcessServices services;
  std::shared_ptr<CProcessHandle> handle = services.OpenProcess(target.Pid());
  ASSERT_TRUE(handle);

  for (const char* reservation : {"reserved", "virtual"}) {
    std::optional<MemoryRegion> region = handle->QueryRegion(target.Address(reservation));
    ASSERT_TRUE(region) << reservation;
    EXPECT_FALSE(region->committed) << reservation;
  }
  const std::unique_ptr<CRegionWalk> walk = handle->BeginRegionWalk();
  std::vector<uint8_t> bytes;
  bool sawHeap = false;
  for (uint64_t address = 0;;) {
    std::optional<MemoryRegion> region = walk->QueryRegion(address);
    ASSERT_TRUE(region);
    ASSERT_GT(region->size, 0u);
    if (region->committed) {
      EXPECT_TRUE(region->readable) << std::hex << region->base;
      bytes.resize(region->size);
      EXPECT_TRUE(handle->Read(region->base, bytes.data(), bytes.size()))
          << std::hex << region->base;
      sawHeap |= region->base == target.Address("heap") && region->size == 64 * 1024;
    }
    address += region->size;
    if (address == 0) break;
  }
  EXPECT_TRUE(sawHeap);
}

}  // namespace
