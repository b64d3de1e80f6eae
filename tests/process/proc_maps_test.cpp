// Deciding from the lines of /proc/PID/maps whether a range may be read, as
// the descriptor path does where the kernel cannot be asked one mapping at a
// time (before Linux 6.11).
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

}  // namespace
