#include "engine/formula_token.h"

bool IsUnaryOperator(int32_t code) {
  return code == OperatorCode("!") || code == OperatorCode("~") || code == OperatorCode("++") ||
         code == OperatorCode("--");
}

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
