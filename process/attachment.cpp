// The engine's one attachment to the target process.
#include <string>

#include "engine/code_engine.h"
#include "platform/ui_services.h"
#include "process/process_services.h"

namespace {

// Upper-cases ASCII letters, leaving both bytes of every two-byte CP932
// character alone.
std::string UpperCaseCp932(const std::string& name) {
  // A byte with its high bit set skips the byte after it too, so only ASCII letters from a to z
  // change.
  std::string upper = name;
  for (size_t i = 0; i < upper.size(); ++i) {
    const auto byte = static_cast<unsigned char>(upper[i]);
    if (byte & 0x80) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      upper[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return upper;
}

}  // namespace

// Any current attachment is dropped first. On failure, the engine stays detached.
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
  // Does nothing when automatic attaching is off or no dedicated name is set. It also does nothing
  // when already matched and attached, so a found process is not reopened.
  if (autoAttach == 0 || dedicatedExe.empty() || (dedicatedMatch == 1 && process_)) return 0;
  dedicatedMatch = 0;
  // Only the first process whose upper-cased name equals dedicatedExe is tried. The result is 1
  // only when attaching to it succeeded.
  for (const ProcessEntry& entry : processServices_.ListProcesses()) {
    const std::string name = UpperCaseCp932(entry.exeName);
    if (name == dedicatedExe) {
      dedicatedMatch = Attach(entry.pid, name) ? 1 : 0;
      break;
    }
  }
  return dedicatedMatch;
}

// Matches only when an attached process's name equals dedicatedExe. Every other case clears
// dedicatedMatch. The message is shown only for an attached, non-dedicated process.
void CCodeEngine::CheckDedicated(bool showMessage) {
  if (process_ && !dedicatedExe.empty()) {
    if (attachedExe == dedicatedExe) {
      dedicatedMatch = 1;
      return;
    }
    if (showMessage) uiServices_.ShowMessage("専用プロセスでは無いので、コードは実行されません。");
  }
  dedicatedMatch = 0;
}

int CCodeEngine::IsTargetForeground() {
  // With no dedicated name or no attached pid this counts as foreground. Otherwise it is
  // foreground only when the foreground pid is known and equal to attachedPid.
  if (dedicatedExe.empty() || attachedPid == 0) return 1;
  const std::optional<uint32_t> foreground = processServices_.ForegroundProcessId();
  return foreground && *foreground == attachedPid;
}
