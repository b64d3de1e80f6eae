// Running a code: the line walk with its skip flag and step limit, jumps,
// calls and returns, and the texts of the error codes.
#include <iterator>

#include "engine/code_engine.h"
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

  steps = 0;
  callDepth = 0;
  lineIndex = 0;
  skipNext = false;
  pageValid = false;
  nextLine = 0;
  const int32_t lineCount = static_cast<int32_t>(lines.size());

  while (nextLine != kNoLine) {
    CCodeLine& line = *lines[nextLine];
    nextLine = nextLine + 1 < lineCount ? nextLine + 1 : kNoLine;
    if (skipNext) {
      skipNext = false;
    } else {
      if (!line.Execute()) {
        code.lastError = errorCode;
        code.errorLine = lineIndex;
        return false;
      }
      ++steps;
      if (stepLimitOn && steps >= maxSteps) {
        errorCode = kErrStepLimit;
        code.lastError = kErrStepLimit;
        code.errorLine = lineIndex;
        return false;
      }
    }
    ++lineIndex;
  }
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
