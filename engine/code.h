// SPDX-License-Identifier: GPL-3.0-or-later
// A code: a named, ordered list of lines that it owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/code_line.h"

enum Activation : int32_t { kActivationManual = 0, kActivationTimer = 1 };

class CCode {
 public:
  CCode() = default;
  CCode(CCode&&) = default;
  CCode& operator=(CCode&&) = default;
  // A deep copy: every line cloned.
  std::unique_ptr<CCode> Clone() const;

  std::vector<std::unique_ptr<CCodeLine>> lines;
  std::string name;  // at most 63 bytes
  int32_t activation = kActivationManual;
  uint8_t enabled = 0;
  int32_t lastError = 0;
  int32_t errorLine = 0;
};
