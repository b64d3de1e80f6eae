// SPDX-License-Identifier: GPL-3.0-or-later
// A code's lines decoded once before a run, so that the run loop carries out
// the common lines with one dispatch each: an assignment or condition whose
// operands are literals or variables becomes one operation on two fixed
// sources (their variable indexes already found valid), and a jump to a
// label inside the code knows the line it continues at. Every other line
// keeps its general path, which also reports its errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/code.h"
#include "engine/run_context.h"

enum class PlannedOp : uint8_t {
  // *dest = *a (operator) *b
  kAdd,
  kSub,
  kMul,
  kDivUnsigned,
  kDivSigned,
  kModUnsigned,
  kModSigned,
  kAnd,
  kOr,
  kShl,
  kShrUnsigned,
  kShrSigned,
  kFirst,  // an operator no dialog makes: *a passes unchanged
  // the next line is skipped unless *a (comparison) *b holds
  kEqual,
  kNotEqual,
  kGreaterEqualUnsigned,
  kGreaterEqualSigned,
  kLessEqualUnsigned,
  kLessEqualSigned,
  kGreaterUnsigned,
  kGreaterSigned,
  kLessUnsigned,
  kLessSigned,
  kNeverHolds,
  kLabel,
  kGoto,        // a plain jump to a label that exists
  kAssignment,  // memory operands or destinations, or a bad variable index
  kCondition,   // likewise
  kJump,        // calls, and jumps that fail
  kExecute,     // the line's own Execute
};

struct PlannedLine {
  PlannedOp op = PlannedOp::kExecute;
  const int32_t* a = nullptr;
  const int32_t* b = nullptr;
  int32_t* dest = nullptr;
  int32_t literalA = 0;  // where a and b point for literal operands
  int32_t literalB = 0;
  int32_t gotoLabel = 0;       // kGoto: the label's line
  int32_t gotoNext = kNoLine;  // kGoto: the line after it
  CCodeLine* line = nullptr;   // the general paths' line
};

// The line a jump to the label at target continues at: the one after the
// label, or kNoLine when the label is the last line. False when target lies
// outside the code.
bool LineAfterLabel(int target, size_t lineCount, int32_t& next);

class CRunPlan {
 public:
  // variables are the ones the run's lines work on; they outlive the plan.
  CRunPlan(const CCode& code, int32_t (&variables)[kVariableCount]);
  CRunPlan(const CRunPlan&) = delete;
  CRunPlan& operator=(const CRunPlan&) = delete;

  const PlannedLine& operator[](int32_t index) const { return lines_[index]; }
  int32_t size() const { return static_cast<int32_t>(lines_.size()); }

 private:
  void PlanAssignment(PlannedLine& planned, const CAssignLine& line);
  void PlanCondition(PlannedLine& planned, const CConditionLine& line);
  void PlanJump(PlannedLine& planned, const CJumpLine& line);
  // Points source at the operand; false for memory operands and bad indexes.
  bool PlanOperand(uint8_t kind, int32_t value, int32_t& literal, const int32_t*& source);

  int32_t (&variables_)[kVariableCount];
  int32_t discarded_ = 0;  // where assignments without a destination store
  std::vector<PlannedLine> lines_;
};
