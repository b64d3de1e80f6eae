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

// Where the chain leads in the target now, with every pointer it read;
// nullopt when its module is not there, a pointer cannot be read or points
// outside the window.
struct ChainWalkResult {
  uint32_t address = 0;
  std::vector<uint64_t> pointers;  // as read, before the window base is taken off
};

// Follows chains in one target, reading each pointer place once however many
// chains pass through it: the target is taken to hold still meanwhile.
class CChainFollower {
 public:
  CChainFollower(CProcessHandle& process, const TargetLayout& layout)
      : process_(process), layout_(layout) {}
  std::optional<ChainWalkResult> Follow(const ChainSet& set, const PointerChain& chain);

 private:
  std::optional<uint64_t> ReadPointer(uint32_t address);

  CProcessHandle& process_;
  const TargetLayout& layout_;
  std::unordered_map<uint32_t, std::optional<uint64_t>> pointers_;
};

std::optional<ChainWalkResult> FollowChain(CProcessHandle& process, const TargetLayout& layout,
                                           const ChainSet& set, const PointerChain& chain);

// What a kept chain must lead to.
struct RescanCriterion {
  enum class Kind { kAddress, kValue };
  Kind kind = Kind::kAddress;
  uint32_t address = 0;  // kAddress: the value's new address
  uint32_t value = 0;    // kValue: the value there, at width
  uint8_t width = 2;     // 0, 1, 2 for 8, 16 and 32 bits
};

// Keeps the chains of set that lead to what the criterion says; a cancelled
// rescan changes nothing and returns false.
bool Rescan(CProcessHandle& process, const TargetLayout& layout, ChainSet& set,
            const RescanCriterion& criterion, CScanControl& control);
