// SPDX-License-Identifier: GPL-3.0-or-later
// What assignment and condition lines compute, inline so that the run loop
// carries out these common lines without a call per line.
#pragma once

#include <climits>
#include <cstdint>

#include "engine/code_line.h"
#include "engine/run_context.h"

namespace line_ops {

inline bool IsVariableIndex(int32_t index) {
  return static_cast<uint32_t>(index) < kVariableCount;
}

inline bool OperandIndexValid(uint8_t kind, int32_t value) {
  return (kind != Variable && kind != VariableAddress) || IsVariableIndex(value);
}

inline bool DestinationIndexValid(uint8_t destKind, int32_t dest) {
  return (destKind != kDestVariable && destKind != kDestVariableAddress) || IsVariableIndex(dest);
}

inline uint32_t LittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Signed lines see current memory and sign-extend; unsigned lines read
// through the page cache and zero-extend.
inline bool ReadTargetValue(CRunContext& ctx, uint32_t address, uint8_t width, bool isSigned,
                            uint32_t& out) {
  const int count = WidthBytes(width);
  uint8_t bytes[4] = {};
  const bool read =
      isSigned ? ctx.ReadMemory(address, bytes, count) : ctx.ReadCached(bytes, address, count);
  if (!read) {
    ctx.errorCode = kErrMemoryRead;
    return false;
  }
  out = LittleEndian(bytes, count);
  if (isSigned && count < 4) {
    const int unused = 32 - 8 * count;
    out = static_cast<uint32_t>(static_cast<int32_t>(out << unused) >> unused);
  }
  return true;
}

inline bool WriteTargetValue(CRunContext& ctx, uint32_t address, uint8_t width, uint32_t value) {
  const int count = WidthBytes(width);
  uint8_t bytes[4];
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  if (!ctx.WriteMemory(address, bytes, count)) {
    ctx.errorCode = kErrMemoryWrite;
    return false;
  }
  return true;
}

// The operand's value; its variable index has been checked. Kinds that no
// dialog makes count as literals.
inline bool OperandValue(CRunContext& ctx, uint8_t kind, int32_t value, uint8_t width,
                         bool isSigned, uint32_t& out) {
  switch (kind) {
    case Variable:
      out = static_cast<uint32_t>(ctx.variables[value]);
      return true;
    case Address:
      return ReadTargetValue(ctx, static_cast<uint32_t>(value), width, isSigned, out);
    case VariableAddress:
      return ReadTargetValue(ctx, static_cast<uint32_t>(ctx.variables[value]), width, isSigned,
                             out);
    default:
      out = static_cast<uint32_t>(value);
      return true;
  }
}

// 32-bit arithmetic that never traps: a division or remainder by zero gives
// a, as typed arithmetic does, and INT_MIN / -1 wraps to INT_MIN.
inline uint32_t Arithmetic(uint8_t op, uint32_t a, uint32_t b, bool isSigned) {
  const auto sa = static_cast<int32_t>(a);
  const auto sb = static_cast<int32_t>(b);
  const bool signedOverflow = sa == INT_MIN && sb == -1;
  switch (op) {
    case kOpAdd:
      return a + b;
    case kOpSub:
      return a - b;
    case kOpMul:
      return a * b;
    case kOpDiv:
      if (b == 0) return a;
      if (!isSigned) return a / b;
      return signedOverflow ? a : static_cast<uint32_t>(sa / sb);
    case kOpMod:
      if (b == 0) return a;
      if (!isSigned) return a % b;
      return signedOverflow ? 0 : static_cast<uint32_t>(sa % sb);
    case kOpAnd:
      return a & b;
    case kOpOr:
      return a | b;
    case kOpShl:
      return a << (b & 31);
    case kOpShr:
      return isSigned ? static_cast<uint32_t>(sa >> (b & 31)) : a >> (b & 31);
    default:  // an operator no dialog makes: the value passes unchanged
      return a;
  }
}

template <typename T>
inline bool Holds(uint8_t compare, T a, T b) {
  switch (compare) {
    case kCmpEq:
      return a == b;
    case kCmpNe:
      return a != b;
    case kCmpGe:
      return a >= b;
    case kCmpLe:
      return a <= b;
    case kCmpGt:
      return a > b;
    case kCmpLt:
      return a < b;
    default:  // a comparison no dialog makes never holds
      return false;
  }
}

inline bool Compare(uint8_t compare, uint32_t a, uint32_t b, bool isSigned) {
  return isSigned ? Holds(compare, static_cast<int32_t>(a), static_cast<int32_t>(b))
                  : Holds(compare, a, b);
}

// The assignment's effect. 0 stops the run; errorCode says why.
inline int Assign(CRunContext& ctx, const CAssignLine& line) {
  if (!DestinationIndexValid(line.destKind, line.dest) ||
      !OperandIndexValid(line.op1Kind, line.op1) || !OperandIndexValid(line.op2Kind, line.op2)) {
    ctx.errorCode = kErrBadVariableIndex;
    return 0;
  }
  uint32_t a, b;
  if (!OperandValue(ctx, line.op1Kind, line.op1, line.width, line.isSigned, a)) return 0;
  if (!OperandValue(ctx, line.op2Kind, line.op2, line.width, line.isSigned, b)) return 0;
  const uint32_t result = Arithmetic(line.op, a, b, line.isSigned);
  switch (line.destKind) {
    case kDestAddress:
      if (!WriteTargetValue(ctx, static_cast<uint32_t>(line.dest), line.width, result)) return 0;
      break;
    case kDestVariable:
      ctx.variables[line.dest] = static_cast<int32_t>(result);
      break;
    case kDestVariableAddress:
      if (!WriteTargetValue(ctx, static_cast<uint32_t>(ctx.variables[line.dest]), line.width,
                            result)) {
        return 0;
      }
      break;
    default:  // a destination no dialog makes: nothing is stored
      break;
  }
  ctx.errorCode = kErrNone;
  return 1;
}

// Reads and compares the condition's operands; holds tells the outcome.
// 0 stops the run; errorCode says why.
inline int Condition(CRunContext& ctx, const CConditionLine& line, bool& holds) {
  if (!OperandIndexValid(line.op1Kind, line.op1) || !OperandIndexValid(line.op2Kind, line.op2)) {
    ctx.errorCode = kErrBadVariableIndex;
    return 0;
  }
  uint32_t a, b;
  if (!OperandValue(ctx, line.op1Kind, line.op1, line.width, line.isSigned, a)) return 0;
  if (!OperandValue(ctx, line.op2Kind, line.op2, line.width, line.isSigned, b)) return 0;
  ctx.errorCode = kErrNone;
  holds = Compare(line.compare, a, b, line.isSigned);
  return 1;
}

}  // namespace line_ops
