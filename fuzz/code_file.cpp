// SPDX-License-Identifier: GPL-3.0-or-later
// The code file reader on arbitrary bytes. Whatever it accepts must write
// back, and what that writes must read and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codefile/code_file.h"

namespace {

std::vector<uint8_t> Rewritten(const CodeFileContents& contents) {
  std::vector<uint8_t> bytes;
  if (!WriteCodeFile(contents.settings, contents.codes, bytes)) __builtin_trap();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CodeFileContents contents;
  if (ReadCodeFile({data, size}, contents) != CodeFileStatus::kOk) return 0;
  const std::vector<uint8_t> written = Rewritten(contents);
  CodeFileContents again;
  if (ReadCodeFile(written, again) != CodeFileStatus::kOk) __builtin_trap();
  if (Rewritten(again) != written) __builtin_trap();
  return 0;
}
