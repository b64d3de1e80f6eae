// SPDX-License-Identifier: GPL-3.0-or-later
// The named ranges a user picks beside the search range and in the memory
// editor's go-to, from a process's mappings.
#include "process/range_choices.h"

#include <gtest/gtest.h>

namespace {

// A 64-bit Windows program under Wine: its image above 4 GiB with its data
// and the rest of its zero-initialised data, the loader, a heap block, a
// library and the stack.
constexpr char kWineMaps[] =
    "00010000-00110000 ---p 00000000 00:00 0 \n"
    "00400000-00401000 r--p 00000000 08:01 60 /usr/lib/wine/wine64-preloader\n"
    "00401000-00402000 rw-p 00001000 08:01 60 /usr/lib/wine/wine64-preloader\n"
    "01e5c000-01e7d000 rw-p 00000000 00:00 0  [heap]\n"
    "10000000-10010000 rw-p 00000000 00:00 0 \n"
    "140000000-140001000 r--p 00000000 08:01 50 /home/u/.wine/drive_c/game/game.exe\n"
    "140001000-140003000 r-xp 00001000 08:01 50 /home/u/.wine/drive_c/game/game.exe\n"
    "140003000-140004000 rw-p 00003000 08:01 50 /home/u/.wine/drive_c/game/game.exe\n"
    "140004000-140006000 rw-p 00000000 00:00 0 \n"
    "7f3c10000000-7f3c10021000 r-xp 00000000 08:01 62 /usr/lib/wine/x86_64-unix/ntdll.so\n"
    "7f3c10021000-7f3c10022000 rw-p 00021000 08:01 62 /usr/lib/wine/x86_64-unix/ntdll.so\n"
    "7ffd4d5e0000-7ffd4d601000 rw-p 00000000 00:00 0  [stack]\n"
    "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]\n";

TEST(RangeChoicesTest, EachFileHasItsImageAndDataThenTheHeapAndAllWritableMemory) {
  const std::vector<RangeChoice> choices = RangeChoicesOf(ParseMaps(kWineMaps), CAddressWindow());
  const struct {
    const char* label;
    TargetAddress start, end;
  } expected[] = {
      {"wine64-preloader", 0x400000, 0x402000},
      {"wine64-preloader のデータ", 0x401000, 0x402000},
      {"game.exe", 0x140000000, 0x140006000},
      {"game.exe のデータ", 0x140003000, 0x140006000},
      {"ntdll.so", 0x7f3c10000000, 0x7f3c10022000},
      {"ntdll.so のデータ", 0x7f3c10021000, 0x7f3c10022000},
      {"ヒープ", 0x1e5c000, 0x1e7d000},
      {"書き込めるメモリ全体", 0x401000, 0x7ffd4d601000},
  };
  ASSERT_EQ(choices.size(), std::size(expected));
  for (size_t i = 0; i < choices.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(choices[i].label, expected[i].label);
    EXPECT_EQ(choices[i].start, expected[i].start);
    EXPECT_EQ(choices[i].end, expected[i].end);
  }
}

TEST(RangeChoicesTest, APositionIndependentProgramCountsFromItsBase) {
  constexpr uint64_t kBase = 0x5581a0c00000;
  const std::vector<RangeChoice> choices =
      RangeChoicesOf(ParseMaps("5581a0c00000-5581a0c01000 r--p 00000000 08:01 1 /usr/games/hero\n"
                               "5581a0c03000-5581a0c04000 rw-p 00003000 08:01 1 /usr/games/hero\n"
                               "5581a1a00000-5581a1a21000 rw-p 00000000 00:00 0 [heap]\n"),
                     CAddressWindow(kBase));
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[0].label, "hero");
  EXPECT_EQ(choices[0].start, 0u);
  EXPECT_EQ(choices[0].end, 0x4000u);
  EXPECT_EQ(choices[2].label, "ヒープ");
  EXPECT_EQ(choices[2].start, 0xE00000u);
}

}  // namespace
