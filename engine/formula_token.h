// SPDX-License-Identifier: GPL-3.0-or-later
// The vocabulary of a compiled typed-arithmetic line: token kinds, operator
// codes and the value operators that the folding pass and the evaluator share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FormulaToken;

enum TokenKind : uint8_t {
  TK_NUMBER = 1,
  TK_OPERATOR = 2,
  TK_VARIABLE = 3,   // value: variable number
  TK_SEPARATOR = 4,  // "," or ";"; only while compiling
  TK_VAL = 101,      // the word "val"; a variable reference once indexed
  TK_MEM = 102,      // the word "mem"; once indexed, target memory at address value
  TK_MEM_VAR = 103,  // target memory at the address held in variable value
  // The words that reach the whole target: ptr[x] is the target's pointer at
  // x, mod["NAME"] where the loaded file NAME lies; both are addresses,
  // which only take offsets (+, -) and go into mem[] and ptr[].
  TK_PTR = 104,
  TK_MOD = 105,
  TK_TEXT = 106,     // a quoted text; value: which quoted text of the line's source
  TK_ADDRESS = 107,  // while running: an address
  TK_MEM_AT = 108,   // while running: target memory at an address
};

// An operator's code is its characters packed little-endian: "+" is 43,
// "<=" is '<' + 256 * '='.
constexpr int32_t OperatorCode(std::string_view text) {
  int32_t code = 0;
  for (size_t i = text.size(); i-- > 0;) code = code * 256 + static_cast<uint8_t>(text[i]);
  return code;
}

constexpr int32_t kFloorMarker = 0;                     // bottom of the compiler's operator stack
constexpr int32_t kStatementEnd = 1;                    // made from ";"
constexpr int32_t kIndexOperator = OperatorCode("[]");  // made from a matched "[" and "]"

// Whether a token list uses ptr[] or mod[].
bool UsesAddressWords(const std::vector<FormulaToken>& tokens);

// The text between the index-th pair of double quotes of source (counted
// from 0); nullopt when there are not that many.
std::optional<std::string> QuotedText(std::string_view source, int32_t index);

// True for ! ~ ++ --, which act on one operand.
bool IsUnaryOperator(int32_t code);

// The value of !v (1 when v is 0, else 0) or ~v; nullopt for any other operator.
std::optional<uint32_t> ApplyNegation(int32_t op, uint32_t value);

// The value of a op b for the arithmetic, bitwise, logical and comparison
// operators, on unsigned 32-bit values: division and remainder by 0 give a,
// shifts use b modulo 32 and ">>" is logical, comparisons and && || give 1
// or 0. nullopt for any other operator.
std::optional<uint32_t> ApplyValueOperator(int32_t op, uint32_t a, uint32_t b);
