// SPDX-License-Identifier: GPL-3.0-or-later
// The chain file reader on arbitrary bytes. What it accepts must write back
// byte for byte, since a chain file has one way to be written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pointerscan/chain_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChainSet set;
  if (!ParseChainFile({data, size}, set)) return 0;
  std::vector<uint8_t> written;
  if (!ChainFileBytes(set, written)) __builtin_trap();
  if (written != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
