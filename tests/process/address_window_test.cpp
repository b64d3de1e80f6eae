// SPDX-License-Identifier: GPL-3.0-or-later
// Where a target's window of addresses lies, decided from its memory map,
// and what reads, writes and the region walk see at its edges.
#include "process/address_window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint64_t k4GiB = uint64_t{1} << 32;

// A native position-independent program: its executable far above 4 GiB,
// the heap right after it, a fixed mapping below it, libraries and the stack
// further up.
constexpr char kPieMaps[] =
    "00010000-00011000 rw-p 00000000 00:00 0 \n"
    "5581a0c00000-5581a0c01000 r--p 00000000 08:01 1234    /home/user/My Games/hero\n"
    "5581a0c01000-5581a0c02000 r-xp 00001000 08:01 1234    /home/user/My Games/hero\n"
    "5581a0c03000-5581a0c04000 rw-p 00003000 08:01 1234    /home/user/My Games/hero\n"
    "5581a0c04000-5581a0c08000 ---p 00000000 00:00 0 \n"
    "5581a1a00000-5581a1a21000 rw-p 00000000 00:00 0       [heap]\n"
    "5582a0bff000-5582a0c01000 rw-p 00000000 00:00 0 \n"
    "5582a0c01000-5582a0c02000 rw-p 00000000 00:00 0 \n"
    "7f3c10000000-7f3c10021000 r--p 00000000 08:01 99      /usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "7ffd4d5e0000-7ffd4d601000 rw-p 00000000 00:00 0       [stack]\n";
constexpr uint64_t kPieBase = 0x5581a0c00000;

std::optional<MemoryRegion> RegionAt(const CAddressWindow& window,
                                     const std::vector<Mapping>& mappings, uint64_t address) {
  const std::vector<MappingRange> ordered =
      window.InWindowOrder({mappings.begin(), mappings.end()});
  auto next = std::find_if(ordered.begin(), ordered.end(), [&](const MappingRange& mapping) {
    return !window.EndsBefore(mapping, address);
  });
  return window.RegionAt(address, next == ordered.end() ? nullptr : &*next, kPage);
}

TEST(AddressWindowTest, BaseIsTheExecutablesLoadBaseOnlyAboveFourGiB) {
  struct Case {
    const char* what;
    const char* maps;
    const char* executable;
    uint64_t base;
  };
  const Case cases[] = {
      {"position independent", kPieMaps, "/home/user/My Games/hero", kPieBase},
      {"non-PIE, like Brightfen",
       "00400000-00401000 r--p 00000000 08:01 77 /opt/brightfen/brightfen\n"
       "00401000-00402000 r-xp 00001000 08:01 77 /opt/brightfen/brightfen\n"
       "01e5c000-01e7d000 rw-p 00000000 00:00 0  [heap]\n"
       "7f3c10000000-7f3c10021000 r--p 00000000 08:01 99 /usr/lib/libQt6Core.so.6\n",
       "/opt/brightfen/brightfen", 0},
      {"Windows program under Wine: the loader is the executable",
       "00400000-00401000 r--p 00000000 08:01 50 /home/user/.wine/drive_c/game/game.exe\n"
       "7c400000-7c401000 r--p 00000000 08:01 60 /usr/lib/wine/wine64-preloader\n"
       "7d000000-7d001000 r--p 00000000 08:01 61 /usr/lib/wine/wine64\n"
       "7f3c10000000-7f3c10021000 r--p 00000000 08:01 62 /usr/lib/wine/x86_64-unix/ntdll.so\n",
       "/usr/lib/wine/wine64-preloader", 0},
      {"executable replaced on disk while it runs",
       "55d000000000-55d000001000 r--p 00000000 08:01 5 /tmp/game (deleted)\n",
       "/tmp/game (deleted)", 0x55d000000000},
      {"executable not mapped (started through the dynamic loader)", kPieMaps, "/lib64/ld.so", 0},
      {"executable unknown", kPieMaps, "", 0},
      {"a name that only begins like the executable",
       "55d000000000-55d000001000 r--p 00000000 08:01 5 /tmp/game2\n", "/tmp/game", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CAddressWindow::ForExecutable(ParseMaps(c.maps), c.executable).Base(), c.base);
  }
}

TEST(AddressWindowTest, AccessStopsAtTheTopOfTheAddressSpace) {
  for (uint64_t base : {uint64_t{0}, kPieBase}) {
    SCOPED_TRACE(base);
    const CAddressWindow window(base);
    EXPECT_EQ(window.ToAbsolute(0, 4), base);
    EXPECT_EQ(window.ToAbsolute(0xFFFFFFFF, 2), base + 0xFFFFFFFF);
    // The highest addresses of the window: the top of the address space
    // for a window at 0, the memory right below the base for one higher up.
    EXPECT_EQ(window.ToAbsolute(UINT64_MAX - 3, 4), base - 4);
    EXPECT_FALSE(window.ToAbsolute(UINT64_MAX - 2, 4));
  }
  const CAddressWindow high(kPieBase);
  // Below the base: low memory, which the window counts from its top.
  EXPECT_EQ(high.ToAbsolute(0 - kPieBase + 0x10000, 4), 0x10000u);
  EXPECT_EQ(high.ToWindow(0x10000), 0 - kPieBase + 0x10000);
  EXPECT_EQ(high.ToWindow(kPieBase + 0x3010), 0x3010u);
  EXPECT_FALSE(high.ToAbsolute(0 - kPieBase - 2, 4));  // across the address space's top
}

TEST(AddressWindowTest, RegionsReachPastFourGiBAndBelowTheBase) {
  const std::vector<Mapping> mappings = ParseMaps(kPieMaps);
  const CAddressWindow window(kPieBase);
  struct Case {
    const char* what;
    uint64_t address;
    uint64_t base;
    uint64_t end;
    bool committed, readable, writable;
  };
  const Case cases[] = {
      {"the executable's first page", 0, 0, 0x1000, true, true, false},
      {"inside its data", 0x3800, 0x3000, 0x4000, true, true, true},
      {"a reservation after its data", 0x4800, 0x4000, 0x8000, false, false, false},
      {"gap before the heap", 0x8000, 0x8000, 0xE00000, false, false, false},
      {"the heap", 0xE00000, 0xE00000, 0xE21000, true, true, true},
      {"a mapping across 4 GiB", 0xFFFFFFFF, 0xFFFFF000, k4GiB + 0x1000, true, true, true},
      {"the stack", 0x7ffd4d5e0000 - kPieBase, 0x7ffd4d5e0000 - kPieBase, 0x7ffd4d601000 - kPieBase,
       true, true, true},
      {"below the base", 0x10000 - kPieBase, 0x10000 - kPieBase, 0x11000 - kPieBase, true, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<MemoryRegion> region = RegionAt(window, mappings, c.address);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->base, c.base);
    EXPECT_EQ(region->base + region->size, c.end);
    EXPECT_EQ(region->committed, c.committed);
    EXPECT_EQ(region->readable, c.readable);
    EXPECT_EQ(region->writable, c.writable);
  }
}

// A walk steps by size alone from 0 and must end exactly at the window's
// top, having met every mapping of the process once, in window order.
TEST(AddressWindowTest, RegionWalkTilesTheWholeWindow) {
  const std::vector<Mapping> mappings = ParseMaps(kPieMaps);
  for (uint64_t base : {uint64_t{0}, kPieBase}) {
    SCOPED_TRACE(base);
    const CAddressWindow window(base);
    uint64_t address = 0;
    std::vector<uint64_t> committed;
    for (int regions = 0; regions < 100; ++regions) {
      std::optional<MemoryRegion> region = RegionAt(window, mappings, address);
      ASSERT_TRUE(region);
      ASSERT_EQ(region->base, address);
      ASSERT_GT(region->size, 0u);
      if (region->committed) committed.push_back(base + address);
      address += region->size;
      if (address == 0) break;
    }
    EXPECT_EQ(address, 0u);
    std::vector<uint64_t> expected;
    for (const Mapping& m : mappings) {
      if (!m.Reserved()) expected.push_back(m.start);
    }
    // A window at the executable meets the mapping below it last.
    if (base != 0) std::rotate(expected.begin(), expected.begin() + 1, expected.end());
    EXPECT_EQ(committed, expected);
  }
}

}  // namespace
