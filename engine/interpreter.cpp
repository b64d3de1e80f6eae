// SPDX-License-Identifier: GPL-3.0-or-later
// Running a code: the line walk with its skip flag and step limit, jumps,
// calls and returns, and the texts of the error codes.
#include <iterator>

#include "engine/code_engine.h"
#include "engine/line_ops.h"
#include "engine/run_plan.h"
#include "platform/text_codec.h"

namespace {

// Clears the engine's record of the running code however Run leaves.
class CRunningCodeScope {
 public:
  // The destructor clears the slot on every way out of Run, so JumpTo sees no running code outside
  // a run.
  CRunningCodeScope(CCode*& slot, CCode& code) : slot_(slot) { slot_ = &code; }
  ~CRunningCodeScope() { slot_ = nullptr; }
  CRunningCodeScope(const CRunningCodeScope&) = delete;
  CRunningCodeScope& operator=(const CRunningCodeScope&) = delete;

 private:
  CCode*& slot_;
};

// The planned operations on two values; the constant operator folds away.
inline void Calculate(const PlannedLine& line, uint8_t op, bool isSigned) {
  *line.dest = static_cast<int32_t>(line_ops::Arithmetic(op, static_cast<uint32_t>(*line.a),
                                                         static_cast<uint32_t>(*line.b), isSigned));
}

// The comparison works on the raw bits; isSigned picks the signed reading.
inline bool Holds(const PlannedLine& line, uint8_t compare, bool isSigned) {
  return line_ops::Compare(compare, static_cast<uint32_t>(*line.a), static_cast<uint32_t>(*line.b),
                           isSigned);
}

}  // namespace

// An empty code returns true at once and leaves the engine's members, error code included, as they
// were.
bool CCodeEngine::Run(CCode& code) {
  if (code.lines.empty()) return true;
  CRunningCodeScope scope(runningCode_, code);
  const CRunPlan plan(code, variables);

  // Every run starts with an empty call stack.
  callDepth = 0;
  pageValid = false;
  // The cursor, the step count and the skip flag stay in locals while the
  // common lines run. Jumps and the other lines see them in the members,
  // which are brought up to date around those lines and when the run ends.
  int32_t next = 0;
  // index is the line number reported on error and saved by calls, while next is the position in
  // the plan; they differ after a goto, which sets each from its own precomputed value.
  int32_t index = 0;
  uint32_t count = 0;
  bool skip = false;
  const auto store = [&] {
    nextLine = next;
    lineIndex = index;
    steps = count;
    skipNext = skip;
  };
  const auto load = [&] {
    next = nextLine;
    index = lineIndex;
    count = steps;
    skip = skipNext;
  };
  const int32_t lineCount = plan.size();
  // No line changes the run settings.
  const bool stepLimited = stepLimitOn;
  const uint32_t stepLimit = maxSteps;

  while (next != kNoLine) {
    const PlannedLine& line = plan[next];
    // next moves on before the line runs, so a jump or goto that sets it overrides the default
    // step.
    next = next + 1 < lineCount ? next + 1 : kNoLine;
    // A skip passes over exactly one line; that line still advances index but does not count as a
    // step.
    if (skip) {
      skip = false;
      ++index;
      continue;
    }
    // The planned operations cannot fail, so they keep 1.
    int done = 1;
    switch (line.op) {
      case PlannedOp::kAdd:
        Calculate(line, kOpAdd, false);
        break;
      case PlannedOp::kSub:
        Calculate(line, kOpSub, false);
        break;
      case PlannedOp::kMul:
        Calculate(line, kOpMul, false);
        break;
      case PlannedOp::kDivUnsigned:
        Calculate(line, kOpDiv, false);
        break;
      case PlannedOp::kDivSigned:
        Calculate(line, kOpDiv, true);
        break;
      case PlannedOp::kModUnsigned:
        Calculate(line, kOpMod, false);
        break;
      case PlannedOp::kModSigned:
        Calculate(line, kOpMod, true);
        break;
      case PlannedOp::kAnd:
        Calculate(line, kOpAnd, false);
        break;
      case PlannedOp::kOr:
        Calculate(line, kOpOr, false);
        break;
      case PlannedOp::kShl:
        Calculate(line, kOpShl, false);
        break;
      case PlannedOp::kShrUnsigned:
        Calculate(line, kOpShr, false);
        break;
      case PlannedOp::kShrSigned:
        Calculate(line, kOpShr, true);
        break;
      case PlannedOp::kFirst:
        *line.dest = *line.a;
        break;
      case PlannedOp::kEqual:
        skip = !Holds(line, kCmpEq, false);
        break;
      case PlannedOp::kNotEqual:
        skip = !Holds(line, kCmpNe, false);
        break;
      case PlannedOp::kGreaterEqualUnsigned:
        skip = !Holds(line, kCmpGe, false);
        break;
      case PlannedOp::kGreaterEqualSigned:
        skip = !Holds(line, kCmpGe, true);
        break;
      case PlannedOp::kLessEqualUnsigned:
        skip = !Holds(line, kCmpLe, false);
        break;
      case PlannedOp::kLessEqualSigned:
        skip = !Holds(line, kCmpLe, true);
        break;
      case PlannedOp::kGreaterUnsigned:
        skip = !Holds(line, kCmpGt, false);
        break;
      case PlannedOp::kGreaterSigned:
        skip = !Holds(line, kCmpGt, true);
        break;
      case PlannedOp::kLessUnsigned:
        skip = !Holds(line, kCmpLt, false);
        break;
      case PlannedOp::kLessSigned:
        skip = !Holds(line, kCmpLt, true);
        break;
      // The next line is always skipped.
      case PlannedOp::kNeverHolds:
        skip = true;
        break;
      case PlannedOp::kLabel:
        break;
      // Targets are resolved in the plan, so a goto needs no label lookup and leaves the call
      // stack alone.
      case PlannedOp::kGoto:
        index = line.gotoLabel;
        next = line.gotoNext;
        break;
      case PlannedOp::kAssignment:
        done = line_ops::Assign(*this, static_cast<const CAssignLine&>(*line.line));
        break;
      case PlannedOp::kCondition: {
        bool holds = false;
        done = line_ops::Condition(*this, static_cast<const CConditionLine&>(*line.line), holds);
        skip = done && !holds;
        break;
      }
      // JumpTo reads and sets the members, so only the cursor is copied out and back; the step
      // count and the skip flag stay local.
      case PlannedOp::kJump: {
        const auto& jump = static_cast<const CJumpLine&>(*line.line);
        nextLine = next;
        lineIndex = index;
        done = CCodeEngine::JumpTo(jump.target, jump.isCall != 0);
        next = nextLine;
        index = lineIndex;
        break;
      }
      // The line may read or set any of the four values (a condition line sets skipNext), so all
      // are copied out and back around it.
      case PlannedOp::kExecute:
        store();
        done = line.line->Execute();
        load();
        break;
    }
    // An end line returns 0 with error code 0, so it stops here with false and lastError 0; index
    // is the failing line.
    if (!done) {
      store();
      code.lastError = errorCode;
      code.errorLine = index;
      return false;
    }
    ++count;
    // The run stops right after the line that brings count to the limit, even when that is the
    // last line: with a limit of 3 the third line runs, then the run fails.
    if (stepLimited && count >= stepLimit) {
      store();
      errorCode = kErrStepLimit;
      code.lastError = kErrStepLimit;
      code.errorLine = index;
      return false;
    }
    // After a goto index holds the label's number, so this brings it to the line after the label.
    ++index;
  }
  store();
  errorCode = kErrNone;
  code.lastError = kErrNone;
  return true;
}

// A call saves its own line index; ReturnFromCall passes that index back as the target, so the run
// resumes at the line after the call.
int CCodeEngine::JumpTo(int target, bool isCall) {
  if (isCall) {
    if (callDepth >= kCallStackSize) {
      errorCode = kErrCallNesting;
      return 0;
    }
    callStack[callDepth++] = lineIndex;
  }
  // The line after the label runs next; a label on the last line ends the run.
  if (!runningCode_ || !LineAfterLabel(target, runningCode_->lines.size(), nextLine)) {
    errorCode = kErrLabelNotFound;
    return 0;
  }
  lineIndex = target;
  return 1;
}

// The entry is popped before the jump, and any failure of the jump is reported as error 8,
// replacing label-not-found.
int CCodeEngine::ReturnFromCall() {
  if (callDepth < 1) {
    errorCode = kErrCannotReturn;
    return 0;
  }
  --callDepth;
  if (!JumpTo(callStack[callDepth], false)) {
    errorCode = kErrCannotReturn;
    return 0;
  }
  return 1;
}

// The table is indexed by error code, so 0 gives the empty text; both statics are built on the
// first call.
void CCodeEngine::GetErrorText(std::string& out, int code) {
  static const std::string kTexts[] = {
      "",
      Cp932("エラー: メモリ読み取りに失敗"),
      Cp932("エラー: メモリ書き込みに失敗"),
      Cp932("エラー: ラベルが見つかりません"),
      Cp932("エラー: ラベルが重複しています"),
      Cp932("エラー: 限界ステップ数を超えました"),
      Cp932("エラー: ファイル読み込みに失敗"),
      Cp932("エラー: ファイル保存に失敗"),
      Cp932("エラー: リターン出来ません"),
      Cp932("エラー: コールのネスト回数がオーバー"),
      Cp932("エラー: 式のスタックがオーバー"),
      Cp932("エラー: 式がおかしいです"),
      Cp932("エラー: 変数のインデックスが無効です"),
  };
  static const std::string kUnknown = Cp932("エラー: 不明なエラー");
  const bool known = code >= 0 && code < static_cast<int>(std::size(kTexts));
  out = known ? kTexts[code] : kUnknown;
}
