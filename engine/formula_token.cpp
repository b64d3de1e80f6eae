// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/formula_token.h"

#include <algorithm>

#include "engine/code_line.h"

// The evaluator's Step treats every other operator as binary.
bool IsUnaryOperator(int32_t code) {
  return code == OperatorCode("!") || code == OperatorCode("~") || code == OperatorCode("++") ||
         code == OperatorCode("--");
}

// Returns nullopt for "++" and "--", which ApplyUnary then handles as a write-back instead of a
// new value.
std::optional<uint32_t> ApplyNegation(int32_t op, uint32_t value) {
  if (op == OperatorCode("!")) return value == 0 ? 1 : 0;
  if (op == OperatorCode("~")) return ~value;
  return std::nullopt;
}

std::optional<uint32_t> ApplyValueOperator(int32_t op, uint32_t a, uint32_t b) {
  switch (op) {
    case OperatorCode("+"):
      return a + b;
    case OperatorCode("-"):
      return a - b;
    case OperatorCode("*"):
      return a * b;
    case OperatorCode("/"):
      // Dividing by 0 leaves a unchanged: 7 / 0 gives 7, and 7 % 0 also gives 7.
      return b == 0 ? a : a / b;
    case OperatorCode("%"):
      return b == 0 ? a : a % b;
    case OperatorCode("&"):
      return a & b;
    case OperatorCode("|"):
      return a | b;
    case OperatorCode("^"):
      return a ^ b;
    case OperatorCode("<<"):
      // Only the low five bits of b count, so 1 << 33 gives 2.
      return a << (b & 31);
    case OperatorCode(">>"):
      return a >> (b & 31);
    case OperatorCode("&&"):
      return a != 0 && b != 0;
    case OperatorCode("||"):
      return a != 0 || b != 0;
    case OperatorCode("<"):
      return a < b;
    case OperatorCode(">"):
      return a > b;
    case OperatorCode("<="):
      return a <= b;
    case OperatorCode(">="):
      return a >= b;
    case OperatorCode("=="):
      return a == b;
    case OperatorCode("!="):
      return a != b;
    default:
      return std::nullopt;
  }
}

bool UsesAddressWords(const std::vector<FormulaToken>& tokens) {
  return std::any_of(tokens.begin(), tokens.end(), [](const FormulaToken& token) {
    return token.kind == TK_PTR || token.kind == TK_MOD;
  });
}

// Quotes pair up from left to right with no escapes, and each round drops everything through the
// closing quote: for mod["A"] + mod["B"], index 1 skips "A" and returns B; a quote left unmatched
// ends the search with nullopt.
std::optional<std::string> QuotedText(std::string_view source, int32_t index) {
  for (int32_t i = 0;; ++i) {
    const size_t open = source.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = source.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (i == index) return std::string(source.substr(open + 1, close - open - 1));
    source.remove_prefix(close + 1);
  }
}
