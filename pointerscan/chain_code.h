// SPDX-License-Identifier: GPL-3.0-or-later
// A chain as an ordinary code: one typed-arithmetic line that follows the
// chain from its module with ptr[] and writes the value where it leads, e.g.
// mem[ptr[ptr[mod["GAME.EXE"]+0x4088]+0x1A8]+0x5C4]=0x3E7; on every target,
// native or under Wine, with 4- or 8-byte pointers, wherever the module was
// loaded. While a pointer along the chain reads 0 (a game that has not made
// its objects yet) the line does nothing, so the code waits instead of
// failing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/code.h"
#include "pointerscan/pointer_chain.h"

struct ChainCodeParams {
  std::string name;  // CP932, at most kMaxNameBytes
  int32_t activation = kActivationTimer;
  uint8_t width = kWidth32;
  uint32_t value = 0;
};

// Why the chain cannot become a code (UTF-8), or nullopt when it can.
std::optional<std::string> ChainCodeRefusal(const ChainSet& set, const PointerChain& chain);

// The code, not enabled; nullptr when the chain cannot be one.
std::unique_ptr<CCode> MakeChainCode(const ChainSet& set, const PointerChain& chain,
                                     const ChainCodeParams& params);
