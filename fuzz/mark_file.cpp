// SPDX-License-Identifier: GPL-3.0-or-later
// The mark file reader on arbitrary bytes. What it accepts must write back,
// and what that writes must read again to the same marks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memedit/mark_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<MarkEntry> marks;
  if (!ParseMarkFile({data, size}, marks)) return 0;
  std::vector<uint8_t> written;
  if (!MarkFileBytes(marks, written)) __builtin_trap();
  std::vector<MarkEntry> again;
  if (!ParseMarkFile(written, again) || again.size() != marks.size()) __builtin_trap();
  for (size_t i = 0; i < marks.size(); ++i) {
    if (again[i].address != marks[i].address || again[i].name != marks[i].name) __builtin_trap();
  }
  return 0;
}
