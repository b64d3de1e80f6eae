// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/scan_shares.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

constexpr uint64_t kBytesPerShare = 2 * 1024 * 1024;
constexpr size_t kMostShares = 4;

}  // namespace

std::vector<ShareRange> SplitIntoShares(const std::vector<ReadPiece>& pieces, size_t shares) {
  uint64_t total = 0;
  for (const ReadPiece& piece : pieces) total += piece.length;
  shares = std::clamp<size_t>(shares, 1, std::max<size_t>(pieces.size(), 1));
  std::vector<ShareRange> ranges;
  size_t begin = 0;
  uint64_t taken = 0;
  for (size_t share = 1; share <= shares; ++share) {
    // Pieces up to this share's part of the bytes, leaving one for each share after it.
    const uint64_t goal = total * share / shares;
    size_t end = begin;
    // For lengths 4, 1, 1, 4 in two shares (total 10), share 1 aims at 5 and takes 4 then 1, so
    // share 2 gets [2, 4).
    while (end < pieces.size() - (shares - share) && (end == begin || taken < goal)) {
      taken += pieces[end++].length;
    }
    // The last share takes every piece left, including any that rounding of the goals left behind.
    if (share == shares) end = pieces.size();
    ranges.push_back({begin, end});
    begin = end;
  }
  return ranges;
}

size_t AutomaticShareCount(uint64_t bytes) {
  // hardware_concurrency may report 0 when it is unknown, so at least one processor is assumed.
  const size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<size_t>(
      std::clamp<uint64_t>(bytes / kBytesPerShare, 1, std::min(processors, kMostShares)));
}

void RunShares(size_t count, const std::function<void(size_t share)>& scan) {
  std::vector<std::thread> threads;
  std::vector<size_t> leftOver;
  for (size_t share = 1; share < count; ++share) {
    try {
      // A thread that cannot be started throws std::system_error, and that share is then run later
      // on the calling thread.
      threads.emplace_back(scan, share);
    } catch (const std::system_error&) {
      leftOver.push_back(share);
    }
  }
  // Share 0 runs here while the threads work, before any left-over shares.
  if (count > 0) scan(0);
  for (size_t share : leftOver) scan(share);
  // The joins come last, so no share's scan outlives the call.
  for (std::thread& thread : threads) thread.join();
}
