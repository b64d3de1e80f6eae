// SPDX-License-Identifier: GPL-3.0-or-later
// The ranges of a target that a user picks to search or to look at, named
// after what lives there: the image of each mapped file (the executable, its
// libraries), the writable data of each, the heap, and all writable memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "process/address_window.h"
#include "process/proc_maps.h"
#include "process/process_services.h"
#include "process/target_address.h"

struct RangeChoice {
  std::string label;  // UTF-8
  TargetAddress start = 0;
  TargetAddress end = 0;  // the first address after the range
};

// The choices of a process with these mappings (ascending), in window
// addresses: for each mapped file in the order it first appears its image
// ("NAME") and, when it has any, its writable data ("NAME のデータ"), then
// the heap ("ヒープ") and "書き込めるメモリ全体".
std::vector<RangeChoice> RangeChoicesOf(const std::vector<Mapping>& mappings,
                                        const CAddressWindow& window);

// The same for the target as it is mapped now; empty when it cannot be told.
std::vector<RangeChoice> RangeChoicesOf(CProcessHandle& target);
