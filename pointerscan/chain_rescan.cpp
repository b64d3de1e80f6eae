// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/chain_rescan.h"

#include "engine/code_line.h"
#include "pointerscan/scan_control.h"
#include "process/address_window.h"
#include "process/process_services.h"

namespace {

// For kAddress the followed address must equal the criterion's exactly; for kValue the bytes at
// the address, read at the criterion's width into a zeroed uint32, must equal the criterion's
// value cut to that width. A failed read means the chain is dropped.
bool Leads(CProcessHandle& process, TargetAddress address, const RescanCriterion& criterion) {
  if (criterion.kind == RescanCriterion::Kind::kAddress) return address == criterion.address;
  const int bytes = WidthBytes(criterion.width);
  uint32_t value = 0;
  if (!process.Read(address, &value, static_cast<size_t>(bytes))) return false;
  // Four bytes take the whole mask directly, since shifting a uint32 by 32 is undefined; two bytes
  // give (1 << 16) - 1 = 0xFFFF, so a criterion value of 0x12345 is compared as 0x2345.
  const uint32_t mask = bytes == 4 ? UINT32_MAX : (uint32_t{1} << 8 * bytes) - 1;
  return value == (criterion.value & mask);
}

}  // namespace

std::optional<TargetAddress> CChainFollower::Follow(const ChainSet& set,
                                                    const PointerChain& chain) {
  if (chain.module >= set.modules.size()) return std::nullopt;
  // The module is looked up by name, so a chain found in one start of the program follows the
  // module wherever it is loaded now.
  const TargetModule* module = layout_.FindModule(set.modules[chain.module]);
  if (!module) return std::nullopt;
  const CAddressWindow window(layout_.windowBase);
  TargetAddress address = module->base + chain.baseOffset;
  for (int i = 0; i < chain.depth; ++i) {
    std::optional<uint64_t> pointer = ReadPointer(address);
    if (!pointer) return std::nullopt;
    // The pointer read is a raw target address and is turned into a window address before the
    // offset is added, as every address here is in window terms.
    address = window.ToWindow(*pointer) + chain.offsets[i];
  }
  return address;
}

// Each place is read once and remembered, failures included (as nullopt), so chains sharing a
// place neither read nor retry it again.
std::optional<uint64_t> CChainFollower::ReadPointer(TargetAddress address) {
  auto known = pointers_.find(address);
  if (known != pointers_.end()) return known->second;
  uint8_t bytes[8] = {};
  std::optional<uint64_t> value;
  if (process_.Read(address, bytes, layout_.pointerWidth)) {
    value = 0;
    // Bytes are put together little-endian: with width 4 and bytes 78 56 34 12 the value is
    // 0x12345678.
    for (int i = layout_.pointerWidth - 1; i >= 0; --i) value = *value << 8 | bytes[i];
  }
  pointers_.emplace(address, value);
  return value;
}

std::optional<TargetAddress> FollowChain(CProcessHandle& process, const TargetLayout& layout,
                                         const ChainSet& set, const PointerChain& chain) {
  return CChainFollower(process, layout).Follow(set, chain);
}

// Kept chains are gathered apart and replace set.chains only after the last one, which is why a
// cancel leaves the set as it was.
bool Rescan(CProcessHandle& process, const TargetLayout& layout, ChainSet& set,
            const RescanCriterion& criterion, CScanControl& control) {
  std::vector<PointerChain> kept;
  const size_t total = set.chains.size();
  CChainFollower follower(process, layout);
  for (size_t i = 0; i < total; ++i) {
    if (control.Cancelled()) return false;
    const PointerChain& chain = set.chains[i];
    std::optional<TargetAddress> leadsTo = follower.Follow(set, chain);
    if (leadsTo && Leads(process, *leadsTo, criterion)) kept.push_back(chain);
    // Progress is reported every 256 chains, starting at 0; with no chains the loop never runs, so
    // total is never divided by zero.
    if ((i & 0xFF) == 0) control.SetPercent(static_cast<int>(100 * i / total));
  }
  set.chains = std::move(kept);
  // The set now carries the width of the target it was rescanned in.
  set.pointerWidth = layout.pointerWidth;
  control.SetPercent(100);
  return true;
}
