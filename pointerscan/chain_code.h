// A chain as an ordinary code: typed-arithmetic lines read each pointer of
// the chain into a variable and add the offsets, and the last line writes
// the value at the place the chain leads to. A condition before each step
// skips the rest while a pointer reads as 0 (a game that has not made its
// objects yet), so the code waits instead of failing on address 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/code.h"
#include "pointerscan/pointer_chain.h"
#include "pointerscan/target_layout.h"

class CProcessHandle;

struct ChainCodeParams {
  std::string name;  // CP932, at most kMaxNameBytes
  int32_t activation = kActivationTimer;
  uint8_t width = kWidth32;
  uint32_t value = 0;
  int32_t variable = 255;  // the variable that holds each pointer in turn
};

// Why the chain cannot become a code in this target (UTF-8), or nullopt
// when it can: its lines read 32-bit pointers from fixed addresses, so the
// window must start at 0 and the chain must lead somewhere in it now (every
// pointer along it then fits 32 bits).
std::optional<std::string> ChainCodeRefusal(CProcessHandle& process, const TargetLayout& layout,
                                            const ChainSet& set, const PointerChain& chain);

// The code, not enabled; nullptr when the chain's module is not in the layout.
std::unique_ptr<CCode> MakeChainCode(const TargetLayout& layout, const ChainSet& set,
                                     const PointerChain& chain, const ChainCodeParams& params);
