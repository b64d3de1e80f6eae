// SPDX-License-Identifier: GPL-3.0-or-later
// Compares two lines field by field, whatever their kind.
#pragma once

#include <tuple>

#include "engine/code_line.h"

// Each Fields overload ties references to one line class's members into a std::tuple, so two lines
// compare with tuple == member by member in the listed order. A member left out of a list is never
// compared, and every list starts with kind and indent.
inline auto Fields(const CEndLine& l) {
  return std::tie(l.kind, l.indent);
}
inline auto Fields(const CReturnLine& l) {
  return std::tie(l.kind, l.indent);
}
inline auto Fields(const CAssignLine& l) {
  return std::tie(l.kind, l.indent, l.width, l.isSigned, l.destKind, l.dest, l.op1Kind, l.op1, l.op,
                  l.op2Kind, l.op2);
}
inline auto Fields(const CLabelLine& l) {
  return std::tie(l.kind, l.indent, l.name);
}
inline auto Fields(const CJumpLine& l) {
  return std::tie(l.kind, l.indent, l.label, l.target, l.isCall);
}
inline auto Fields(const CSaveLine& l) {
  return std::tie(l.kind, l.indent, l.addrInVar, l.addr, l.sizeInVar, l.size, l.fileName);
}
inline auto Fields(const CLoadLine& l) {
  return std::tie(l.kind, l.indent, l.addrInVar, l.addr, l.fileName);
}
inline auto Fields(const CKeyCheckLine& l) {
  return std::tie(l.kind, l.indent, l.var, l.key, l.shift, l.ctrl, l.alt);
}
inline auto Fields(const CMessageLine& l) {
  return std::tie(l.kind, l.indent, l.text);
}
inline auto Fields(const CFormulaLine& l) {
  return std::tie(l.kind, l.indent, l.width, l.isSigned, l.source, l.tokens);
}
inline auto Fields(const CConditionLine& l) {
  return std::tie(l.kind, l.indent, l.width, l.isSigned, l.op1Kind, l.op1, l.op2Kind, l.op2,
                  l.compare);
}

// Both lines are cast to T. If either is not a T, dynamic_cast yields null and the result is
// false, so two lines of different classes never match even when their kinds are equal.
template <typename T>
bool SameFields(const CCodeLine& a, const CCodeLine& b) {
  const auto* x = dynamic_cast<const T*>(&a);
  const auto* y = dynamic_cast<const T*>(&b);
  return x && y && Fields(*x) == Fields(*y);
}

// True when both lines are of the same class with equal fields and indent.
inline bool SameLine(const CCodeLine& a, const CCodeLine& b) {
  // Only a's kind chooses the class; b's class is checked by the cast in SameFields. A kind
  // missing from this switch falls to default, so such lines never compare equal, not even a line
  // with itself.
  switch (a.kind) {
    case kEndLine:
      return SameFields<CEndLine>(a, b);
    case kAssignLine:
      return SameFields<CAssignLine>(a, b);
    case kLabelLine:
      return SameFields<CLabelLine>(a, b);
    case kJumpLine:
      return SameFields<CJumpLine>(a, b);
    case kSaveLine:
      return SameFields<CSaveLine>(a, b);
    case kLoadLine:
      return SameFields<CLoadLine>(a, b);
    case kKeyCheckLine:
      return SameFields<CKeyCheckLine>(a, b);
    case kMessageLine:
      return SameFields<CMessageLine>(a, b);
    case kReturnLine:
      return SameFields<CReturnLine>(a, b);
    case kFormulaLine:
      return SameFields<CFormulaLine>(a, b);
    case kConditionLine:
      return SameFields<CConditionLine>(a, b);
    default:
      return false;
  }
}
