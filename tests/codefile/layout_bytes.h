// SPDX-License-Identifier: GPL-3.0-or-later
// Builds code file bytes by hand, field by field as the file layout lists
// them, so that tests compare the writer against bytes it did not make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LayoutBytes {
 public:
  LayoutBytes& U8(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  LayoutBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  LayoutBytes& U32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  // A counted string: int32 byte count, then the bytes.
  LayoutBytes& Str(std::string_view text) {
    I32(static_cast<int32_t>(text.size()));
    return Raw(text);
  }
  LayoutBytes& Raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  LayoutBytes& Zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  LayoutBytes& Append(const LayoutBytes& more) {
    bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
    return *this;
  }

  std::vector<uint8_t> bytes;
};

struct HeaderFields {
  int32_t dataVersion = 4;
  int32_t readerVersion = 4;
  int32_t timerInterval = 1000;
  int32_t dedicatedFlag = 0;
  int32_t autoAttach = 0;
  std::string dedicatedExe;  // present only when dedicatedFlag is 1
  int32_t startDelay = 3000;
  uint8_t stepLimitOn = 1;
  uint32_t maxSteps = 1000000;
};

// The file header up to and including the reserved bytes (the code count follows).
inline LayoutBytes Header(const HeaderFields& h) {
  LayoutBytes out;
  out.Raw("TVRL").I32(h.dataVersion).I32(h.readerVersion);
  out.I32(h.timerInterval).I32(h.dedicatedFlag).I32(h.autoAttach);
  if (h.dedicatedFlag == 1) out.Str(h.dedicatedExe);
  out.I32(h.startDelay).U8(h.stepLimitOn).U32(h.maxSteps).Zeros(64);
  return out;
}

// A code's own fields, before its line records.
inline LayoutBytes CodeHead(std::string_view name, int32_t activation, uint8_t enabled,
                            int32_t lineCount) {
  LayoutBytes out;
  out.Str(name).I32(activation).U8(enabled).I32(lineCount);
  return out;
}
