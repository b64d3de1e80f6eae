// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting a scan's pieces between threads: runs of following pieces of
// about the same size, none empty, and every share run.
#include "search/scan_shares.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Lays pieces back to back from 0x10000 with the given lengths, so only the lengths differ between
// cases; the third field stays 0.
std::vector<ReadPiece> Pieces(const std::vector<uint32_t>& lengths) {
  std::vector<ReadPiece> pieces;
  uint32_t address = 0x10000;
  for (uint32_t length : lengths) {
    pieces.push_back({address, length, 0});
    address += length;
  }
  return pieces;
}

// Collects each range's end while checking that each begins where the last ended, starting at 0,
// so a gap or an overlap fails the test.
std::vector<size_t> Ends(const std::vector<ShareRange>& ranges) {
  std::vector<size_t> ends;
  size_t begin = 0;
  for (const ShareRange& range : ranges) {
    EXPECT_EQ(range.begin, begin) << "shares follow each other";
    ends.push_back(range.end);
    begin = range.end;
  }
  return ends;
}

TEST(ScanSharesTest, SplitsIntoFollowingRunsOfAboutTheSameBytes) {
  struct Case {
    std::vector<uint32_t> lengths;
    size_t shares;
    std::vector<size_t> ends;
  };
  // Lengths, requested shares and expected ends; in {32, 1, 1, 1, 1} split in 2 the first piece
  // holds 32 of 36 bytes and forms a share alone, and no pieces at all give one empty range ending
  // at 0.
  const Case cases[] = {
      {{4, 4, 4, 4, 4, 4, 4, 4}, 2, {4, 8}},
      {{4, 4, 4, 4, 4, 4, 4, 4}, 4, {2, 4, 6, 8}},
      {{4, 4, 4, 1}, 2, {2, 4}},
      {{32, 1, 1, 1, 1}, 2, {1, 5}},
      {{1, 1, 1, 1, 32}, 2, {4, 5}},
      {{32, 1, 1}, 3, {1, 2, 3}},  // each share keeps at least one piece
      {{4, 4}, 5, {1, 2}},         // never more shares than pieces
      {{4, 4, 4}, 1, {3}},
      {{}, 3, {0}},
  };
  for (const Case& c : cases) {
    const std::vector<ShareRange> ranges = SplitIntoShares(Pieces(c.lengths), c.shares);
    EXPECT_EQ(Ends(ranges), c.ends) << c.lengths.size() << " pieces, " << c.shares << " shares";
  }
}

TEST(ScanSharesTest, EveryShareRunsOnce) {
  // Atomic counts, since shares may run on several threads.
  std::vector<std::atomic<int>> runs(5);
  RunShares(5, [&](size_t share) { ++runs[share]; });
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count, 1);
}

TEST(ScanSharesTest, SmallScansStayInOneShare) {
  EXPECT_EQ(AutomaticShareCount(0), 1u);
  EXPECT_EQ(AutomaticShareCount(1024 * 1024), 1u);
  // Up to 1 MiB stays in one share; 1 GiB may split, but into at most 4.
  EXPECT_LE(AutomaticShareCount(uint64_t{1} << 30), 4u);
}

}  // namespace
