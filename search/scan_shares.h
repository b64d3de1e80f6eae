// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting a scan of the target between threads. Each thread reads and
// examines its own share of following pieces into its own buffer, so that
// what it has just read is still in its processor's cache when it examines
// it, and two processors read the target at once. The shares' results are
// put together in order afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "process/target_address.h"

// A piece of the target read at once by a scan.
struct ReadPiece {
  TargetAddress address = 0;
  uint32_t length = 0;
  uint32_t group = 0;  // what the piece belongs to: its region, or its snapshot block
};

// The pieces [begin, end) of one share.
struct ShareRange {
  size_t begin = 0;
  size_t end = 0;
};

// Splits the pieces into at most `shares` runs of following pieces of about
// the same number of bytes; every run holds at least one piece.
std::vector<ShareRange> SplitIntoShares(const std::vector<ReadPiece>& pieces, size_t shares);

// The number of shares a scan of that many bytes is worth: one for small
// scans, where starting a thread costs more than it saves, else one per
// processor, at most four.
size_t AutomaticShareCount(uint64_t bytes);

// Calls scan(i) for each i in [0, count), the first on the calling thread
// and the others each on a thread of its own; returns when all have ended.
// A share whose thread cannot be started runs on the calling thread.
void RunShares(size_t count, const std::function<void(size_t share)>& scan);
