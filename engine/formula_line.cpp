// SPDX-License-Identifier: GPL-3.0-or-later
// Running a typed-arithmetic line: its postfix token list is walked once on
// the run context's expression stack, without allocating.
#include <vector>

#include "engine/code_line.h"
#include "engine/formula_token.h"
#include "engine/run_context.h"

namespace {

// True for "=" and the eight compound assignments; Combine sends these to Assign and every other
// binary operator except "[]" to Calculate.
bool IsAssignment(int32_t op) {
  switch (op) {
    case OperatorCode("="):
    case OperatorCode("+="):
    case OperatorCode("-="):
    case OperatorCode("*="):
    case OperatorCode("/="):
    case OperatorCode("%="):
    case OperatorCode("&="):
    case OperatorCode("^="):
    case OperatorCode("|="):
      return true;
    default:
      return false;
  }
}

// "+=" computes what "+" computes: the operator's first character.
int32_t ValueOperatorOf(int32_t compoundAssignment) {
  // OperatorCode packs the first character into the low byte, so "+=" is 43 + 256 * 61 and masking
  // with 0xFF leaves 43, the code of "+"; this works because every compound operator listed in
  // IsAssignment has a one-character value operator.
  return compoundAssignment & 0xFF;
}

// Entries that name storage; Assign requires one on its left, so "3 = x" fails with error 11
// instead of quietly overwriting a temporary number on the stack.
bool IsReference(const ExprEntry& entry) {
  return entry.kind == TK_VARIABLE || entry.kind == TK_MEM || entry.kind == TK_MEM_VAR ||
         entry.kind == TK_MEM_AT;
}

// Every failure leaves the reason in the context's error code: 11 unless a
// step names another (10 stack overflow, 12 variable index, 2 memory write).
// A ptr[] that reads 0 or cannot be read, and a mod[] of a file that is not
// loaded, end the line there without an error: the chain leads nowhere yet.
class CFormulaEvaluator {
 public:
  // Both the context and source_ are held by reference, so the evaluator lives only for the one
  // Execute call; byteCount is the width used for every target memory read and write.
  CFormulaEvaluator(CRunContext& context, uint32_t byteCount, const std::string& source)
      : context_(context), byteCount_(byteCount), source_(source) {}

  // The error code is preset to 11 so that any step returning false without calling Fail reports a
  // bad expression; a stop through LeadsNowhere breaks out and still clears the error and returns
  // 1, and entries left on the stack are ignored.
  int Run(const std::vector<FormulaToken>& tokens) {
    context_.exprDepth = 0;
    context_.errorCode = kErrBadExpression;
    for (const FormulaToken& token : tokens) {
      if (!Step(token)) {
        if (!leadsNowhere_) return 0;
        break;
      }
    }
    context_.errorCode = kErrNone;
    return 1;
  }

 private:
  // A ";" drops whatever the finished statement left on the stack, so each statement starts from
  // an empty stack.
  bool Step(const FormulaToken& token) {
    if (token.kind != TK_OPERATOR) return Push(token);
    if (token.value == kStatementEnd) {
      context_.exprDepth = 0;
      return true;
    }
    if (IsUnaryOperator(token.value)) return ApplyUnary(token.value);
    return ApplyBinary(token.value);
  }

  // At most 63 entries stay on the stack; the 64th push fails.
  bool Push(const FormulaToken& token) {
    // The entry is written before the depth is checked, so the failing push has already stored its
    // entry.
    context_.exprStack[context_.exprDepth++] = {token.kind, token.value};
    if (context_.exprDepth < kExprStackSize) return true;
    return Fail(kErrExprStackOverflow);
  }

  // Postfix pushes the left operand first, so Top(1) is the left operand of a binary operator;
  // there is no bounds check, and callers test exprDepth first.
  ExprEntry& Top(int below = 0) { return context_.exprStack[context_.exprDepth - 1 - below]; }

  // "!" and "~" replace the entry with a plain number, while "++" and "--" write back through
  // Store and keep the entry's kind: with variable 3 holding 7, "++" stores 8 and the entry still
  // names variable 3; "--" on 0 wraps to 0xFFFFFFFF.
  bool ApplyUnary(int32_t op) {
    if (context_.exprDepth < 1) return false;
    ExprEntry& entry = Top();
    uint32_t value;
    if (!Load(entry, value)) return false;
    if (const std::optional<uint32_t> negated = ApplyNegation(op, value)) {
      entry = {TK_NUMBER, static_cast<int32_t>(*negated)};
      return true;
    }
    return Store(entry, op == OperatorCode("++") ? value + 1 : value - 1);
  }

  // The right entry is popped; the left one holds the result.
  bool ApplyBinary(int32_t op) {
    // With fewer than two entries this fails with error 11; otherwise Combine rewrites Top(1) in
    // place before the pop.
    if (context_.exprDepth < 2 || !Combine(op, Top(1), Top())) return false;
    --context_.exprDepth;
    return true;
  }

  bool Combine(int32_t op, ExprEntry& left, const ExprEntry& right) {
    if (op == kIndexOperator) return Index(left, right);
    if (IsAssignment(op)) return Assign(op, left, right);
    return Calculate(op, left, right);
  }

  // The index is loaded, so it may be any readable entry: val[val[2]] names the variable whose
  // number variable 2 holds, and mem[val[1]] becomes a plain TK_MEM at that value, never
  // TK_MEM_VAR; an address index is accepted only by ptr[] and mem[].
  bool Index(ExprEntry& left, const ExprEntry& right) {
    if (left.kind == TK_PTR) return IndexPointer(left, right);
    if (left.kind == TK_MOD) return IndexModule(left, right);
    if (left.kind == TK_MEM && right.kind == TK_ADDRESS) {
      left = {TK_MEM_AT, 0, right.address};
      return true;
    }
    if (left.kind != TK_VAL && left.kind != TK_MEM) return false;
    uint32_t index;
    if (!Load(right, index)) return false;
    left = {left.kind == TK_VAL ? static_cast<uint8_t>(TK_VARIABLE) : left.kind,
            static_cast<int32_t>(index)};
    return true;
  }

  // pointer starts at 0, so a 4-byte pointer width leaves its upper bytes zero; the result is the
  // pointer taken relative to TargetWindowBase.
  bool IndexPointer(ExprEntry& left, const ExprEntry& right) {
    TargetAddress at;
    if (right.kind == TK_ADDRESS) {
      at = right.address;
    } else {
      uint32_t number;
      if (!Load(right, number)) return false;
      at = number;
    }
    const uint8_t width = context_.TargetPointerWidth();
    uint64_t pointer = 0;
    if (!context_.ReadMemory(at, &pointer, width) || pointer == 0) return LeadsNowhere();
    left = {TK_ADDRESS, 0, pointer - context_.TargetWindowBase()};
    return true;
  }

  // Only the letters a to z are upper-cased before the lookup, so mod["name.dll"] and
  // mod["NAME.DLL"] find the same base; the text is found again in source_ by its quote number.
  bool IndexModule(ExprEntry& left, const ExprEntry& right) {
    if (right.kind != TK_TEXT) return false;
    const std::optional<std::string> name = QuotedText(source_, right.value);
    if (!name) return false;
    std::string upper = *name;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const std::optional<TargetAddress> base = context_.ModuleBase(upper);
    if (!base) return LeadsNowhere();
    left = {TK_ADDRESS, 0, *base};
    return true;
  }

  bool LeadsNowhere() {
    leadsNowhere_ = true;
    return false;
  }

  // An address with a number added or taken away.
  bool Offset(int32_t op, ExprEntry& left, const ExprEntry& right) {
    const bool addressFirst = left.kind == TK_ADDRESS;
    const ExprEntry& number = addressFirst ? right : left;
    uint32_t offset;
    if (number.kind == TK_ADDRESS || !Load(number, offset)) return false;
    const TargetAddress address = addressFirst ? left.address : right.address;
    if (op == OperatorCode("+")) {
      left = {TK_ADDRESS, 0, address + offset};
      return true;
    }
    if (op != OperatorCode("-") || !addressFirst) return false;
    left = {TK_ADDRESS, 0, address - offset};
    return true;
  }

  // Both sides are loaded before anything is stored, so a failing right side leaves the left
  // untouched. With val[0] = 5, "+=" 2 becomes "+" and stores 7; the left stays a reference, so a
  // chained "a = b = 3" also sets a.
  bool Assign(int32_t op, ExprEntry& left, const ExprEntry& right) {
    uint32_t a, b;
    if (!Load(left, a) || !Load(right, b) || !IsReference(left)) return false;
    if (op == OperatorCode("=")) return Store(left, b);
    return Store(left, *ApplyValueOperator(ValueOperatorOf(op), a, b));
  }

  // The result replaces the left entry as a plain number; an operator ApplyValueOperator does not
  // know fails with error 11.
  bool Calculate(int32_t op, ExprEntry& left, const ExprEntry& right) {
    if (left.kind == TK_ADDRESS || right.kind == TK_ADDRESS) return Offset(op, left, right);
    uint32_t a, b;
    if (!Load(left, a) || !Load(right, b)) return false;
    const std::optional<uint32_t> result = ApplyValueOperator(op, a, b);
    if (!result) return false;
    left = {TK_NUMBER, static_cast<int32_t>(*result)};
    return true;
  }

  // Words that were never indexed, texts and addresses do not load, which makes their step fail
  // with error 11; value is cleared before the TK_MEM_AT read so widths under 4 leave the high
  // bytes zero.
  bool Load(const ExprEntry& entry, uint32_t& value) {
    uint32_t address;
    switch (entry.kind) {
      case TK_NUMBER:
        value = static_cast<uint32_t>(entry.value);
        return true;
      case TK_VARIABLE: {
        int32_t* variable = Variable(entry.value);
        if (variable) value = static_cast<uint32_t>(*variable);
        return variable != nullptr;
      }
      case TK_MEM:
      case TK_MEM_VAR:
        if (!Address(entry, address)) return false;
        value = ReadTarget(address);
        return true;
      case TK_MEM_AT:
        value = 0;
        // Memory that cannot be read reads as 0, as through mem[] of a number.
        if (!context_.ReadMemory(entry.address, &value, byteCount_)) value = 0;
        return true;
      default:
        return false;
    }
  }

  // A TK_NUMBER store changes only the stack entry, which "++" and "--" on a temporary rely on; a
  // failed memory write sets error 2.
  bool Store(ExprEntry& entry, uint32_t value) {
    uint32_t address;
    switch (entry.kind) {
      case TK_NUMBER:
        entry.value = static_cast<int32_t>(value);
        return true;
      case TK_VARIABLE: {
        int32_t* variable = Variable(entry.value);
        if (variable) *variable = static_cast<int32_t>(value);
        return variable != nullptr;
      }
      case TK_MEM:
      case TK_MEM_VAR:
        return Address(entry, address) && WriteTarget(address, value);
      case TK_MEM_AT:
        return context_.WriteMemory(entry.address, &value, byteCount_) || Fail(kErrMemoryWrite);
      default:
        return false;
    }
  }

  // Null (and error 12) for an index outside the 256 variables.
  int32_t* Variable(int32_t index) {
    if (index >= 0 && index < kVariableCount) return &context_.variables[index];
    Fail(kErrBadVariableIndex);
    return nullptr;
  }

  // TK_MEM holds the address itself; TK_MEM_VAR holds a variable number whose value is the
  // address, so entry 4 with variable 4 holding 0x1000 gives 0x1000.
  bool Address(const ExprEntry& entry, uint32_t& address) {
    if (entry.kind == TK_MEM) {
      address = static_cast<uint32_t>(entry.value);
      return true;
    }
    const int32_t* variable = Variable(entry.value);
    if (variable) address = static_cast<uint32_t>(*variable);
    return variable != nullptr;
  }

  // Memory that cannot be read reads as 0.
  uint32_t ReadTarget(uint32_t address) {
    uint8_t bytes[4] = {};
    if (!context_.ReadCached(bytes, address, byteCount_)) return 0;
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }

  // Only the first byteCount_ bytes are written, so with width 1 the value 0x1234 stores 0x34.
  bool WriteTarget(uint32_t address, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return context_.WriteMemory(address, bytes, byteCount_) || Fail(kErrMemoryWrite);
  }

  // Returns false so callers can end with return Fail(...).
  bool Fail(int32_t errorCode) {
    context_.errorCode = errorCode;
    return false;
  }

  CRunContext& context_;
  const uint32_t byteCount_;
  const std::string& source_;
  // Set by LeadsNowhere and read by Run to tell a quiet stop from an error.
  bool leadsNowhere_ = false;
};

}  // namespace

// A fresh evaluator per run, so leadsNowhere_ never carries over from an earlier run.
int CFormulaLine::Execute() {
  return CFormulaEvaluator(RunContext(), WidthBytes(width), source).Run(tokens);
}
