// Message templates from code files: any bytes, any variable values and
// any target strings must expand within bounds and without memory errors.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/message_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes seed the variables; the rest is the template, which is
  // also what every "$n" marker reads, so substituted markers feed back.
  int32_t variables[256] = {};
  const size_t seed = size < sizeof variables ? size : sizeof variables;
  std::memcpy(variables, data, seed);
  const std::string text(reinterpret_cast<const char*>(data) + seed, size - seed);
  const auto readString = [&](uint32_t address, std::string& out) {
    if (address % 7 == 0) return false;
    out = text.substr(0, address % 260);
    return true;
  };
  const auto result = ExpandMessage(text, variables, readString);
  if (result && result->size() > kMaxMessageBytes) __builtin_trap();
  return 0;
}
