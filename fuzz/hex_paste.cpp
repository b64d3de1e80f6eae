// SPDX-License-Identifier: GPL-3.0-or-later
// The hex view's paste parser on arbitrary clipboard text. It never takes
// more bytes than two digits each allow, the bytes it takes copy back to a
// text it reads the same, and the copy of the input's own bytes reads back
// exactly.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "memedit/hex_clipboard_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<uint8_t> bytes = ParseHexPasteText(text);
  if (bytes.size() > (size + 1) / 3) __builtin_trap();  // "XX " per byte, the last space optional
  if (ParseHexPasteText(HexCopyText(bytes)) != bytes) __builtin_trap();
  const std::vector<uint8_t> input(data, data + size);
  if (ParseHexPasteText(HexCopyText(input)) != input) __builtin_trap();
  return 0;
}
