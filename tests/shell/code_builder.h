// SPDX-License-Identifier: GPL-3.0-or-later
// Small codes for the shell's tests: writing, counting and reading target
// memory, and stopping at an end line.
#pragma once

#include <memory>
#include <string>

#include "engine/code.h"
#include "engine/code_line.h"

namespace code_builder {

// [address] = value (32 bits).
inline std::unique_ptr<CCodeLine> WriteValue(uint32_t address, int32_t value) {
  auto line = std::make_unique<CAssignLine>();
  line->dest = static_cast<int32_t>(address);
  line->op1Kind = LiteralDec;
  line->op1 = value;
  line->op2Kind = LiteralDec;
  return line;
}

// [address] = [address] + 1 (32 bits).
inline std::unique_ptr<CCodeLine> Increment(uint32_t address) {
  auto line = std::make_unique<CAssignLine>();
  line->dest = static_cast<int32_t>(address);
  line->op1Kind = Address;
  line->op1 = static_cast<int32_t>(address);
  line->op2Kind = LiteralDec;
  line->op2 = 1;
  return line;
}

// [to] = [from] (32 bits).
inline std::unique_ptr<CCodeLine> Copy(uint32_t from, uint32_t to) {
  auto line = std::make_unique<CAssignLine>();
  line->dest = static_cast<int32_t>(to);
  line->op1Kind = Address;
  line->op1 = static_cast<int32_t>(from);
  line->op2Kind = LiteralDec;
  return line;
}

inline std::unique_ptr<CCodeLine> End() {
  return std::make_unique<CEndLine>();
}

// A code made of the lines the factories give, in order.
template <typename... Lines>
std::unique_ptr<CCode> MakeCode(const std::string& name, int32_t activation, bool enabled,
                                Lines... lines) {
  auto code = std::make_unique<CCode>();
  code->name = name;
  code->activation = activation;
  code->enabled = enabled ? 1 : 0;
  (code->lines.push_back(std::move(lines)), ...);
  return code;
}

}  // namespace code_builder
