// SPDX-License-Identifier: GPL-3.0-or-later
// Message templates from code files: any bytes, any variable values and
// any target strings must expand within bounds, without memory errors, and
// to the same text as the plain expansion that rebuilds and rescans the
// whole text after each substitution.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/message_format.h"
#include "tests/engine/message_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first eight bytes spread values over the variables; the rest is the
  // template, which is also what every "$n" marker reads, so substituted
  // markers feed back.
  uint32_t start = 0, step = 0;
  const size_t seed = size < 8 ? size : 8;
  std::memcpy(&start, data, seed < 4 ? seed : 4);
  if (seed > 4) std::memcpy(&step, data + 4, seed - 4);
  int32_t variables[256];
  for (uint32_t i = 0; i < 256; ++i) variables[i] = static_cast<int32_t>(start + i * step);
  const std::string text(reinterpret_cast<const char*>(data) + seed, size - seed);
  const auto readString = [&](uint32_t address, std::string& out) {
    if (address % 7 == 0) return false;
    out = text.substr(0, address % 260);
    return true;
  };
  const auto result = ExpandMessage(text, variables, readString);
  if (result && result->size() > kMaxMessageBytes) __builtin_trap();
  if (result != message_reference::ReferenceExpandMessage(text, variables, readString)) {
    __builtin_trap();
  }
  return 0;
}
