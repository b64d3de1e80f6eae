// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of /proc/PID/maps as mappings, and deciding from them whether a
// range may be read, as the descriptor path does where the kernel cannot be
// asked one mapping at a time (before Linux 6.11).
#include "process/proc_maps.h"

#include <gtest/gtest.h>

namespace {

constexpr char kMaps[] =
    "00400000-00402000 r--p 00000000 08:01 11 /usr/bin/game\n"
    "00402000-00404000 rw-p 00002000 08:01 11 /usr/bin/game\n"
    "00404000-00405000 ---p 00000000 00:00 0 \n"
    "00405000-00406000 rw-p 00000000 00:00 0 [heap]\n"
    "00500000-00501000 rw-p 00000000 00:00 0 \n";

bool Readable(uint64_t address, uint64_t length) {
  CReadableCover cover(address, address + length);
  for (const Mapping& mapping : ParseMaps(kMaps)) {
    if (!cover.Take(mapping)) break;
  }
  return cover.Readable();
}

TEST(ReadableCoverTest, OnlyReadableMappingsWithoutGapsCoverARange) {
  struct Case {
    const char* what;
    uint64_t address;
    uint64_t length;
    bool readable;
  };
  const Case cases[] = {
      {"inside one mapping", 0x400010, 16, true},
      {"across two adjacent mappings", 0x401ff0, 0x20, true},
      {"to the very end of a mapping", 0x403000, 0x1000, true},
      {"into the inaccessible page", 0x403ff0, 0x20, false},
      {"inside the inaccessible page", 0x404010, 4, false},
      {"across a gap", 0x405ff0, 0x20, false},
      {"in a gap", 0x480000, 4, false},
      {"below every mapping", 0x1000, 4, false},
      {"above every mapping", 0x600000, 4, false},
      {"the last mapping", 0x500000, 0x1000, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Readable(c.address, c.length), c.readable) << c.what;
}

TEST(ProcMapsTest, ALineIsAMappingWhenItStartsWithTwoHexAddressesInOrder) {
  struct Case {
    const char* line;
    std::optional<MappingRange> range;
  };
  const Case cases[] = {
      {"7f00a000-7f00b000 r-xp 00000000 08:01 11 /usr/bin/game",
       {{0x7f00a000, 0x7f00b000, true, false, true}}},
      {"7f00b000-7f00c000 ---p 00000000 00:00 0", {{0x7f00b000, 0x7f00c000, false, false}}},
      {"7f00c000-7f00d000 --xp 00000000 00:00 0", {{0x7f00c000, 0x7f00d000, false, false, true}}},
      {"7f2d3e172000-7f2d3e176000 r--p 00000000 00:00 0                          [vvar]",
       {{0x7f2d3e172000, 0x7f2d3e176000, false, false}}},
      {"7f2d3e176000-7f2d3e178000 r--p 00000000 00:00 0  [vvar_vclock]",
       {{0x7f2d3e176000, 0x7f2d3e178000, false, false}}},
      {"7f2d3e178000-7f2d3e17a000 r-xp 00000000 00:00 0  [vdso]",
       {{0x7f2d3e178000, 0x7f2d3e17a000, true, false, true}}},
      {"7F00A000-7F00C000 -w-p 00000000 00:00 0", {{0x7f00a000, 0x7f00c000, false, true}}},
      {"0-ffffffffffffffff rw-p 0 0:0 0", {{0, UINT64_MAX, true, true}}},
      {"00000000000000000001000-2000 r--p", {{0x1000, 0x2000, true, false}}},
      {"1-10000000000000002 rw-p 0 0:0 0", std::nullopt},
      {"-2000 r--p", std::nullopt},
      {"1000- r--p", std::nullopt},
      {"1000+2000 r--p", std::nullopt},
      {"g000-2000 r--p", std::nullopt},
      {"1000-2000", std::nullopt},
      {"1000-2000r--p", std::nullopt},
      {"2000-2000 r--p", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MappingRange> range = ParseMapsLineRange(c.line);
    ASSERT_EQ(range.has_value(), c.range.has_value()) << c.line;
    if (!range) continue;
    EXPECT_EQ(range->start, c.range->start) << c.line;
    EXPECT_EQ(range->end, c.range->end) << c.line;
    EXPECT_EQ(range->readable, c.range->readable) << c.line;
    EXPECT_EQ(range->writable, c.range->writable) << c.line;
    EXPECT_EQ(range->executable, c.range->executable) << c.line;
    EXPECT_EQ(range->Reserved(), c.range->Reserved()) << c.line;
  }
}

}  // namespace
