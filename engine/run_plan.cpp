// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_plan.h"

#include <iterator>

#include "engine/line_ops.h"

namespace {

// The planned operation of each operator and comparison, in the order of
// their codes; unsigned, then signed.
PlannedOp ArithmeticOp(uint8_t op, bool isSigned) {
  using enum PlannedOp;
  // Indexed by operator code, then by isSigned (0 unsigned, 1 signed): operator 3 signed gives
  // kDivSigned, unsigned kDivUnsigned. Any code from 9 up falls outside the table and gets kFirst.
  static constexpr PlannedOp kByOperator[][2] = {{kAdd, kAdd},
                                                 {kSub, kSub},
                                                 {kMul, kMul},
                                                 {kDivUnsigned, kDivSigned},
                                                 {kModUnsigned, kModSigned},
                                                 {kAnd, kAnd},
                                                 {kOr, kOr},
                                                 {kShl, kShl},
                                                 {kShrUnsigned, kShrSigned}};
  return op < std::size(kByOperator) ? kByOperator[op][isSigned] : kFirst;
}

PlannedOp ComparisonOp(uint8_t compare, bool isSigned) {
  using enum PlannedOp;
  // Comparison codes 0 to 5; any other code plans kNeverHolds, so such a condition always skips
  // the next line.
  static constexpr PlannedOp kByComparison[][2] = {{kEqual, kEqual},
                                                   {kNotEqual, kNotEqual},
                                                   {kGreaterEqualUnsigned, kGreaterEqualSigned},
                                                   {kLessEqualUnsigned, kLessEqualSigned},
                                                   {kGreaterUnsigned, kGreaterSigned},
                                                   {kLessUnsigned, kLessSigned}};
  return compare < std::size(kByComparison) ? kByComparison[compare][isSigned] : kNeverHolds;
}

}  // namespace

bool LineAfterLabel(int target, size_t lineCount, int32_t& next) {
  // Widened to 64 bits so that a target of INT32_MAX cannot overflow when one is added.
  const int64_t after = int64_t{target} + 1;
  // With 5 lines, target 4 gives after 5, which equals lineCount, so the run ends (kNoLine);
  // target 2 gives 3; target 5 gives 6 and fails.
  if (after == static_cast<int64_t>(lineCount)) {
    next = kNoLine;
  } else if (after >= 0 && after < static_cast<int64_t>(lineCount)) {
    next = static_cast<int32_t>(after);
  } else {
    return false;
  }
  return true;
}

CRunPlan::CRunPlan(const CCode& code, int32_t (&variables)[kVariableCount])
    : variables_(variables), lines_(code.lines.size()) {
  // Planned lines point into themselves, so the vector has its final size
  // before any is filled.
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Each PlannedLine keeps op kExecute from its default unless the switch picks another.
    CCodeLine& line = *code.lines[i];
    PlannedLine& planned = lines_[i];
    planned.line = &line;
    switch (line.kind) {
      case kAssignLine:
        PlanAssignment(planned, static_cast<const CAssignLine&>(line));
        break;
      case kConditionLine:
        PlanCondition(planned, static_cast<const CConditionLine&>(line));
        break;
      case kLabelLine:
        planned.op = PlannedOp::kLabel;
        break;
      case kJumpLine:
        PlanJump(planned, static_cast<const CJumpLine&>(line));
        break;
      default:
        planned.op = PlannedOp::kExecute;
        break;
    }
  }
}

// Any kind other than Address, VariableAddress or Variable counts as a literal, copied into the
// planned line's own literal slot.
bool CRunPlan::PlanOperand(uint8_t kind, int32_t value, int32_t& literal, const int32_t*& source) {
  if (kind == Address || kind == VariableAddress) return false;
  if (kind == Variable) {
    if (!line_ops::IsVariableIndex(value)) return false;
    source = &variables_[value];
  } else {
    literal = value;
    source = &literal;
  }
  return true;
}

void CRunPlan::PlanAssignment(PlannedLine& planned, const CAssignLine& line) {
  // Set before the checks, so an early return leaves the line on the general assignment path,
  // which reports the bad operand or index at run time.
  planned.op = PlannedOp::kAssignment;
  if (!PlanOperand(line.op1Kind, line.op1, planned.literalA, planned.a) ||
      !PlanOperand(line.op2Kind, line.op2, planned.literalB, planned.b)) {
    return;
  }
  switch (line.destKind) {
    case kDestAddress:
    case kDestVariableAddress:
      return;
    case kDestVariable:
      if (!line_ops::IsVariableIndex(line.dest)) return;
      planned.dest = &variables_[line.dest];
      break;
    default:
      // Destination kinds that are neither address nor variable all store into the one discarded_
      // slot, which nothing reads.
      planned.dest = &discarded_;
      break;
  }
  // Reached only when both operands and the destination planned, so the fast op never meets a
  // memory operand or bad index.
  planned.op = ArithmeticOp(line.op, line.isSigned != 0);
}

void CRunPlan::PlanCondition(PlannedLine& planned, const CConditionLine& line) {
  // Like assignments, a condition keeps kCondition unless both operands plan.
  planned.op = PlannedOp::kCondition;
  if (!PlanOperand(line.op1Kind, line.op1, planned.literalA, planned.a) ||
      !PlanOperand(line.op2Kind, line.op2, planned.literalB, planned.b)) {
    return;
  }
  planned.op = ComparisonOp(line.compare, line.isSigned != 0);
}

void CRunPlan::PlanJump(PlannedLine& planned, const CJumpLine& line) {
  planned.op = PlannedOp::kJump;
  // Calls always keep kJump; a plain jump becomes kGoto only when its target lies inside the code,
  // with gotoNext already filled by LineAfterLabel.
  if (line.isCall || !LineAfterLabel(line.target, lines_.size(), planned.gotoNext)) return;
  planned.gotoLabel = line.target;
  planned.op = PlannedOp::kGoto;
}
