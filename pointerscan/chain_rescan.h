// SPDX-License-Identifier: GPL-3.0-or-later
// Following kept chains in a target, perhaps a new start of the program the
// chains were found in, and keeping those that still lead to the value.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pointerscan/pointer_chain.h"
#include "pointerscan/target_layout.h"

class CProcessHandle;
class CScanControl;

// Follows chains in one target, reading each pointer place once however many
// chains pass through it: the target is taken to hold still meanwhile.
class CChainFollower {
 public:
  CChainFollower(CProcessHandle& process, const TargetLayout& layout)
      : process_(process), layout_(layout) {}
  // Where the chain leads in the target now; nullopt when its module is not
  // there, or a pointer cannot be read.
  std::optional<TargetAddress> Follow(const ChainSet& set, const PointerChain& chain);

 private:
  std::optional<uint64_t> ReadPointer(TargetAddress address);

  CProcessHandle& process_;
  const TargetLayout& layout_;
  std::unordered_map<TargetAddress, std::optional<uint64_t>> pointers_;
};

std::optional<TargetAddress> FollowChain(CProcessHandle& process, const TargetLayout& layout,
                                         const ChainSet& set, const PointerChain& chain);

// What a kept chain must lead to.
struct RescanCriterion {
  enum class Kind { kAddress, kValue };
  Kind kind = Kind::kAddress;
  TargetAddress address = 0;  // kAddress: the value's new address
  uint32_t value = 0;         // kValue: the value there, at width
  uint8_t width = 2;          // 0, 1, 2 for 8, 16 and 32 bits
};

// Keeps the chains of set that lead to what the criterion says; a cancelled
// rescan changes nothing and returns false.
bool Rescan(CProcessHandle& process, const TargetLayout& layout, ChainSet& set,
            const RescanCriterion& criterion, CScanControl& control);
