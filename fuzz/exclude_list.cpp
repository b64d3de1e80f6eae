// SPDX-License-Identifier: GPL-3.0-or-later
// The "process.dat" reader on arbitrary bytes. Every name it keeps fits the
// limit, and what it reads writes back to bytes that read the same again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "process/exclude_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CExcludeList list = CExcludeList::FromBytes({data, size});
  for (const std::string& name : list.Names()) {
    if (name.size() > CExcludeList::kMaxNameBytes) __builtin_trap();
  }
  const std::vector<uint8_t> written = list.ToBytes();
  if (CExcludeList::FromBytes(written).Names() != list.Names()) __builtin_trap();
  return 0;
}
