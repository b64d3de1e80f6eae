// SPDX-License-Identifier: GPL-3.0-or-later
// Short names for the tokens of compiled typed-arithmetic lines in tests.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "engine/formula_compiler.h"

inline FormulaToken Num(int32_t value) {
  return {TK_NUMBER, value};
}
inline FormulaToken Op(std::string_view text) {
  return {TK_OPERATOR, OperatorCode(text)};
}
inline FormulaToken Var(int32_t index) {
  return {TK_VARIABLE, index};
}
inline FormulaToken Val() {
  return {TK_VAL, 0};
}
inline FormulaToken Mem(int32_t address = 0) {
  return {TK_MEM, address};
}
inline FormulaToken MemVar(int32_t index) {
  return {TK_MEM_VAR, index};
}
inline FormulaToken Index() {
  return {TK_OPERATOR, kIndexOperator};
}
inline FormulaToken End() {
  return {TK_OPERATOR, kStatementEnd};
}

inline std::ostream& operator<<(std::ostream& out, const FormulaToken& token) {
  return out << "{" << int{token.kind} << "," << token.value << "}";
}

// A compiler as the typed-arithmetic dialog sets it up.
inline CFormulaCompiler DialogCompiler() {
  CFormulaCompiler compiler;
  AddTypedArithmeticWords(compiler);
  return compiler;
}
