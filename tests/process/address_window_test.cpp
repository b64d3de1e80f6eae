// Where a target's window of 32-bit addresses lies, decided from its memory
// map, and what reads, writes and the region walk see at its edges.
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
                                     const std::vector<Mapping>& mappings, uint32_t address) {
  auto next = std::find_if(mappings.begin(), mappings.end(), [&](const Mapping& mapping) {
    return !window.EndsBefore(mapping.end, address);
  });
  return window.RegionAt(address, next == mappings.end() ? nullptr : &*next, kPage);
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

TEST(AddressWindowTest, AccessStopsAtTheWindowsEnd) {
  for (uint64_t base : {uint64_t{0}, kPieBase}) {
    SCOPED_TRACE(base);
    const CAddressWindow window(base);
    EXPECT_EQ(window.ToAbsolute(0, 4), base);
    EXPECT_EQ(window.ToAbsolute(0xFFFFFFFF, 1), base + 0xFFFFFFFF);
    EXPECT_EQ(window.ToAbsolute(0xFFFFFFFC, 4), base + 0xFFFFFFFC);
    EXPECT_EQ(window.ToAbsolute(0, k4GiB), base);
    EXPECT_FALSE(window.ToAbsolute(0xFFFFFFFD, 4));
    EXPECT_FALSE(window.ToAbsolute(0xFFFFFFFF, 2));
    EXPECT_FALSE(window.ToAbsolute(1, k4GiB));
  }
}

TEST(AddressWindowTest, RegionsAreThoseOfTheWindowOnly) {
  const std::vector<Mapping> mappings = ParseMaps(kPieMaps);
  const CAddressWindow window(kPieBase);
  struct Case {
    const char* what;
    uint32_t address;
    uint32_t base;
    uint64_t end;
    bool committed, readable, writable;
  };
  const Case cases[] = {
      {"the executable's first page", 0, 0, 0x1000, true, true, false},
      {"inside its data", 0x3800, 0x3000, 0x4000, true, true, true},
      {"a reservation after its data", 0x4800, 0x4000, 0x8000, false, false, false},
      {"gap before the heap", 0x8000, 0x8000, 0xE00000, false, false, false},
      {"the heap", 0xE00000, 0xE00000, 0xE21000, true, true, true},
      {"a mapping across the window's end", 0xFFFFFFFF, 0xFFFFF000, k4GiB, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<MemoryRegion> region = RegionAt(window, mappings, c.address);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->base, c.base);
    EXPECT_EQ(uint64_t{region->base} + region->size, c.end);
    EXPECT_EQ(region->committed, c.committed);
    EXPECT_EQ(region->readable, c.readable);
    EXPECT_EQ(region->writable, c.writable);
  }
}

// A walk steps by size alone from 0 and must end exactly at the window's
// end: the mapping below the base, the one beyond the end, the libraries and
// the stack are never reported.
TEST(AddressWindowTest, RegionWalkTilesTheWindowAndStopsAtItsEnd) {
  const std::vector<Mapping> mappings = ParseMaps(kPieMaps);
  for (uint64_t base : {uint64_t{0}, kPieBase}) {
    SCOPED_TRACE(base);
    const CAddressWindow window(base);
    uint64_t address = 0;
    std::vector<uint64_t> committed;
    while (address < k4GiB) {
      std::optional<MemoryRegion> region =
          RegionAt(window, mappings, static_cast<uint32_t>(address));
      ASSERT_TRUE(region);
      ASSERT_EQ(region->base, address);
      ASSERT_GT(region->size, 0u);
      if (region->committed) committed.push_back(base + address);
      address += region->size;
    }
    EXPECT_EQ(address, k4GiB);
    const std::vector<uint64_t> expected =
        base == 0 ? std::vector<uint64_t>{0x10000}
                  : std::vector<uint64_t>{kPieBase, kPieBase + 0x1000, kPieBase + 0x3000,
                                          0x5581a1a00000, 0x5582a0bff000};
    EXPECT_EQ(committed, expected);
  }
}

TEST(AddressWindowTest, PointersOutsideTheWindowHaveNoAddress) {
  EXPECT_EQ(WindowAddress(kPieBase, kPieBase + 0x3010), 0x3010u);
  EXPECT_EQ(WindowAddress(kPieBase, kPieBase + 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_FALSE(WindowAddress(kPieBase, kPieBase + k4GiB));
  EXPECT_FALSE(WindowAddress(kPieBase, kPieBase - 1));
  EXPECT_FALSE(WindowAddress(kPieBase, 0x12345678));
  EXPECT_EQ(WindowAddress(0, 0x12345678), 0x12345678u);
}

}  // namespace
