// Running a code: the line walk with its skip flag and step limit, jumps,
// calls and returns, and the texts of the error codes.
#include <iterator>

#include "engine/code_engine.h"
#include "engine/line_ops.h"
#include "platform/text_codec.h"

namespace {

// Clears the engine's record of the running code however Run leaves.
class CRunningCodeScope {
 public:
  CRunningCodeScope(CCode*& slot, CCode& code) : slot_(slot) { slot_ = &code; }
  ~CRunningCodeScope() { slot_ = nullptr; }
  CRunningCodeScope(const CRunningCodeScope&) = delete;
  CRunningCodeScope& operator=(const CRunningCodeScope&) = delete;

 private:
  CCode*& slot_;
};

}  // namespace

bool CCodeEngine::Run(CCode& code) {
  const std::vector<std::unique_ptr<CCodeLine>>& lines = code.lines;
  if (lines.empty()) return true;
  CRunningCodeScope scope(runningCode_, code);

  callDepth = 0;
  pageValid = false;
  // The cursor, the step count and the skip flag stay in locals while the
  // common lines run. Jumps and the other lines see them in the members,
  // which are brought up to date around those lines and when the run ends.
  int32_t next = 0;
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
  const int32_t lineCount = static_cast<int32_t>(lines.size());
  // No line changes the run settings.
  const bool stepLimited = stepLimitOn;
  const uint32_t stepLimit = maxSteps;

  while (next != kNoLine) {
    CCodeLine& line = *lines[next];
    next = next + 1 < lineCount ? next + 1 : kNoLine;
    if (skip) {
      skip = false;
      ++index;
      continue;
    }
    int done;
    switch (line.kind) {
      case kAssignLine:
        done = line_ops::Assign(*this, static_cast<const CAssignLine&>(line));
        break;
      case kConditionLine: {
        bool holds = false;
        done = line_ops::Condition(*this, static_cast<const CConditionLine&>(line), holds);
        skip = done && !holds;
        break;
      }
      case kLabelLine:
        done = 1;
        break;
      case kJumpLine: {
        const auto& jump = static_cast<const CJumpLine&>(line);
        nextLine = next;
        lineIndex = index;
        done = CCodeEngine::JumpTo(jump.target, jump.isCall != 0);
        next = nextLine;
        index = lineIndex;
        break;
      }
      default:
        store();
        done = line.Execute();
        load();
        break;
    }
    if (!done) {
      store();
      code.lastError = errorCode;
      code.errorLine = index;
      return false;
    }
    ++count;
    if (stepLimited && count >= stepLimit) {
      store();
      errorCode = kErrStepLimit;
      code.lastError = kErrStepLimit;
      code.errorLine = index;
      return false;
    }
    ++index;
  }
  store();
  errorCode = kErrNone;
  code.lastError = kErrNone;
  return true;
}

int CCodeEngine::JumpTo(int target, bool isCall) {
  if (isCall) {
    if (callDepth >= kCallStackSize) {
      errorCode = kErrCallNesting;
      return 0;
    }
    callStack[callDepth++] = lineIndex;
  }
  if (!runningCode_) {
    errorCode = kErrLabelNotFound;
    return 0;
  }
  // The line after the label runs next; a label on the last line ends the run.
  const int64_t lineCount = static_cast<int64_t>(runningCode_->lines.size());
  const int64_t after = int64_t{target} + 1;
  if (after == lineCount) {
    nextLine = kNoLine;
  } else if (after >= 0 && after < lineCount) {
    nextLine = static_cast<int32_t>(after);
  } else {
    errorCode = kErrLabelNotFound;
    return 0;
  }
  lineIndex = target;
  return 1;
}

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
