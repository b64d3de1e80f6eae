// SPDX-License-Identifier: GPL-3.0-or-later
// Short ways to make the lines and codes that tests and benchmarks run.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/code.h"
#include "engine/code_line.h"

namespace lines {

// An operand's kind, one of the engine's operand constants, and its value: a literal, an address
// or a variable index.
struct Operand {
  uint8_t kind;
  int32_t value;
};
inline Operand Hex(int32_t value) {
  return {LiteralHex, value};
}
inline Operand Dec(int32_t value) {
  return {LiteralDec, value};
}
// The address keeps its bits: 0x80000000 is stored as INT32_MIN.
inline Operand Mem(uint32_t address) {
  return {Address, static_cast<int32_t>(address)};
}
inline Operand Var(int32_t index) {
  return {Variable, index};
}
// value is a variable index, as with Var, but the kind is VariableAddress.
inline Operand MemAtVar(int32_t index) {
  return {VariableAddress, index};
}

// The same pair for the left side of an assignment, with kinds from the kDest constants.
struct Destination {
  uint8_t kind;
  int32_t value;
};
inline Destination ToMem(uint32_t address) {
  return {kDestAddress, static_cast<int32_t>(address)};
}
inline Destination ToVar(int32_t index) {
  return {kDestVariable, index};
}
inline Destination ToMemAtVar(int32_t index) {
  return {kDestVariableAddress, index};
}

// Defaults to unsigned 32-bit, which every builder uses when no type is given.
struct Typed {
  uint8_t width = kWidth32;
  bool isSigned = false;
};
constexpr Typed kU8{kWidth8, false}, kS8{kWidth8, true}, kU16{kWidth16, false},
    kS16{kWidth16, true}, kU32{kWidth32, false}, kS32{kWidth32, true};

// Copies each argument into its field of the line unchecked. Any op constant is accepted, and Copy
// uses kOpAdd with 0.
inline std::unique_ptr<CCodeLine> Assign(Destination dest, Operand a, uint8_t op, Operand b,
                                         Typed typed = kU32) {
  auto line = std::make_unique<CAssignLine>();
  line->width = typed.width;
  line->isSigned = typed.isSigned;
  line->destKind = dest.kind;
  line->dest = dest.value;
  line->op1Kind = a.kind;
  line->op1 = a.value;
  line->op = op;
  line->op2Kind = b.kind;
  line->op2 = b.value;
  return line;
}

// dest = a, shown and run as "a + 0".
inline std::unique_ptr<CCodeLine> Copy(Destination dest, Operand a, Typed typed = kU32) {
  return Assign(dest, a, kOpAdd, Dec(0), typed);
}

// Same fields and width rules as Assign, but compare is stored in place of op and there is no
// destination.
inline std::unique_ptr<CCodeLine> Condition(Operand a, uint8_t compare, Operand b,
                                            Typed typed = kU32) {
  auto line = std::make_unique<CConditionLine>();
  line->width = typed.width;
  line->isSigned = typed.isSigned;
  line->op1Kind = a.kind;
  line->op1 = a.value;
  line->compare = compare;
  line->op2Kind = b.kind;
  line->op2 = b.value;
  return line;
}

inline std::unique_ptr<CCodeLine> Label(std::string name, uint8_t indent = 0) {
  auto line = std::make_unique<CLabelLine>();
  line->name = std::move(name);
  line->indent = indent;
  return line;
}

// target is already a line index, and label is only the name the line carries, "L" unless given.
inline std::unique_ptr<CCodeLine> JumpTo(int32_t target, std::string label = "L") {
  auto line = std::make_unique<CJumpLine>();
  line->label = std::move(label);
  line->target = target;
  return line;
}

// Like JumpTo but marked as a call with isCall 1.
inline std::unique_ptr<CCodeLine> CallTo(int32_t target, std::string label = "L") {
  auto line = std::make_unique<CJumpLine>();
  line->label = std::move(label);
  line->target = target;
  line->isCall = 1;
  return line;
}

// A jump or call as typed, not yet bound to its label's line.
inline std::unique_ptr<CCodeLine> JumpToLabel(std::string label, bool isCall = false) {
  auto line = std::make_unique<CJumpLine>();
  line->label = std::move(label);
  // -1 stands for a target that has not yet been resolved from the label.
  line->target = -1;
  line->isCall = isCall ? 1 : 0;
  return line;
}

inline std::unique_ptr<CCodeLine> Return() {
  return std::make_unique<CReturnLine>();
}
inline std::unique_ptr<CCodeLine> End() {
  return std::make_unique<CEndLine>();
}

inline std::unique_ptr<CCodeLine> Message(std::string text, uint8_t indent = 0) {
  auto line = std::make_unique<CMessageLine>();
  line->text = std::move(text);
  line->indent = indent;
  return line;
}

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// var and key are stored as given. The modifiers default to none pressed.
inline std::unique_ptr<CCodeLine> KeyCheck(int32_t var, int32_t key, Modifiers mods = {}) {
  auto line = std::make_unique<CKeyCheckLine>();
  line->var = var;
  line->key = key;
  line->shift = mods.shift;
  line->ctrl = mods.ctrl;
  line->alt = mods.alt;
  return line;
}

// A number of a save or load line: the value itself or a variable's number.
struct Amount {
  // When true, value is a variable's number rather than the number itself.
  bool inVariable;
  int32_t value;
};
inline Amount Literal(int32_t value) {
  return {false, value};
}
inline Amount InVar(int32_t index) {
  return {true, index};
}

// Address and size are each chosen separately as a literal or a variable, for example
// Save(InVar(2), Literal(64), name).
inline std::unique_ptr<CCodeLine> Save(Amount address, Amount size, std::string fileName) {
  auto line = std::make_unique<CSaveLine>();
  line->addrInVar = address.inVariable;
  line->addr = address.value;
  line->sizeInVar = size.inVariable;
  line->size = size.value;
  line->fileName = std::move(fileName);
  return line;
}

// Like Save but with no size; only the address can come from a variable.
inline std::unique_ptr<CCodeLine> Load(Amount address, std::string fileName) {
  auto line = std::make_unique<CLoadLine>();
  line->addrInVar = address.inVariable;
  line->addr = address.value;
  line->fileName = std::move(fileName);
  return line;
}

// The fold pushes the lines in argument order and takes ownership, so the arguments must be
// movable unique_ptrs such as builder results. With no arguments the code is empty.
template <typename... Lines>
std::unique_ptr<CCode> CodeOf(Lines&&... lines) {
  auto code = std::make_unique<CCode>();
  (code->lines.push_back(std::forward<Lines>(lines)), ...);
  return code;
}

// CodeOf with the name set afterwards.
template <typename... Lines>
std::unique_ptr<CCode> NamedCode(std::string name, Lines&&... lines) {
  auto code = CodeOf(std::forward<Lines>(lines)...);
  code->name = std::move(name);
  return code;
}

}  // namespace lines
