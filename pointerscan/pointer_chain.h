// SPDX-License-Identifier: GPL-3.0-or-later
// A chain of pointers from a fixed place in a module of the target to a
// value: start at the module's base plus the base offset, then, for each
// offset in turn, read the pointer stored there and add the offset to it.
// The address reached after the last offset is the value's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxChainDepth = 6;
constexpr uint32_t kMaxChainOffset = 0xFFFF;

struct PointerChain {
  uint32_t module = 0;      // index into ChainSet::modules
  uint32_t baseOffset = 0;  // of the first pointer, from the module's base
  uint8_t depth = 0;        // pointers read, 1 to kMaxChainDepth
  // offsets[i] is added to the (i+1)-th pointer read; unused ones are 0.
  std::array<uint16_t, kMaxChainDepth> offsets{};

  bool operator==(const PointerChain&) const = default;
  auto operator<=>(const PointerChain&) const = default;
};

// The chains kept by a scan, with the names their modules are known by.
struct ChainSet {
  uint8_t pointerWidth = 4;          // bytes of a pointer in the target that was scanned
  std::vector<std::string> modules;  // e.g. "BRIGHTFEN"
  std::vector<PointerChain> chains;

  bool operator==(const ChainSet&) const = default;
};

// "BRIGHTFEN+0xB464".
std::string ChainBaseText(const ChainSet& set, const PointerChain& chain);
// "0x18, 0x30, 0x24".
std::string ChainOffsetsText(const PointerChain& chain);
// The whole chain on one line, as it is copied: "BRIGHTFEN+0xB464 → +0x18 → +0x30 → +0x24".
std::string ChainText(const ChainSet& set, const PointerChain& chain);
