// The engine's one attachment to the target process.
#include <string>

#include "engine/code_engine.h"
#include "platform/ui_services.h"
#include "process/process_name.h"
#include "process/process_services.h"

namespace {

constexpr char kNoRightToMemoryText[] =
    "このプロセスのメモリを読み書きする権限がありません。\n\n"
    "Linux では、Tavrel から起動していないプログラムのメモリを読むには ptrace の権限が要ります。"
    "Tavrel はそのとき tavrel-ptrace-helper に頼みますが、ヘルパーが見つからないか、"
    "ヘルパーに権限が与えられていないか、ヘルパーがこのプロセスを断りました"
    "(ほかのユーザーや root のプロセス、メモリを読まれないようにしているプロセスは開けません)。\n\n"
    "README の「Giving Tavrel the right to read other programs」"
    "(Read Me.txt では「権限について(Linux)」)の手順で権限を与えてください。";

}  // namespace

bool CCodeEngine::AttachChosenProcess(uint32_t processId, const std::string& exeName) {
  if (Attach(processId, exeName)) return true;
  if (processServices_.LastOpenFailure() == ProcessOpenFailure::kDenied) {
    uiServices_.ShowMessage(kNoRightToMemoryText, MessageButtons::Ok, MessageIcon::Warning);
  }
  return false;
}

bool CCodeEngine::Attach(uint32_t processId, const std::string& exeName) {
  Detach();
  process_ = processServices_.OpenProcess(processId);
  if (!process_) return false;
  attachedPid = processId;
  attachedExe = exeName;
  delayElapsed = 0;
  return true;
}

void CCodeEngine::Detach() {
  if (!process_) return;
  process_->Close();
  process_.reset();
  dedicatedMatch = 0;
  attachedExe.clear();
}

bool CCodeEngine::IsTargetAlive() {
  return process_ && process_->IsAlive();
}

int CCodeEngine::AutoAttach() {
  if (autoAttach == 0 || dedicatedExe.empty() || (dedicatedMatch == 1 && process_)) return 0;
  dedicatedMatch = 0;
  for (const ProcessEntry& entry : processServices_.ListProcesses()) {
    const std::string name = EngineExeName(entry.exeName);
    if (name == dedicatedExe) {
      dedicatedMatch = Attach(entry.pid, name) ? 1 : 0;
      break;
    }
  }
  return dedicatedMatch;
}

void CCodeEngine::CheckDedicated(bool showMessage) {
  if (process_ && !dedicatedExe.empty()) {
    if (attachedExe == dedicatedExe) {
      dedicatedMatch = 1;
      return;
    }
    // Cleared before the message: timer ticks go on while it is shown.
    dedicatedMatch = 0;
    if (showMessage) uiServices_.ShowMessage("専用プロセスでは無いので、コードは実行されません。");
    return;
  }
  dedicatedMatch = 0;
}

int CCodeEngine::IsTargetForeground() {
  if (dedicatedExe.empty() || attachedPid == 0) return 1;
  const std::optional<uint32_t> foreground = processServices_.ForegroundProcessId();
  return foreground && *foreground == attachedPid;
}
