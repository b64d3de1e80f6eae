// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's one attachment to the target process.
#include <string>

#include "engine/code_engine.h"
#include "platform/ui_services.h"
#include "process/process_name.h"
#include "process/process_services.h"

namespace {

// The four texts below are warnings that DenialMessage chooses by the kind of refused open. Each
// one gives the cause and what the user can do about it.
constexpr char kNoRightToMemoryText[] =
    "このプロセスのメモリを読み書きする権限がありません。\n\n"
    "Linux では、Tavrel から起動していないプログラムのメモリを読むには ptrace の権限が要ります。"
    "Tavrel はそのとき tavrel-ptrace-helper に頼みますが、ヘルパーが見つからないか、"
    "ヘルパーに権限が与えられていないか、ヘルパーがこのプロセスを開けませんでした。\n\n"
    "README の「Giving Tavrel the right to read other programs」"
    "(Read Me.txt では「権限について(Linux)」)の手順で権限を与えてください。";

constexpr char kOutOfUsersReachText[] =
    "このプロセスのメモリは開けません。\n\n"
    "ほかのユーザーや root のプロセス、特別な権限(別のユーザー ID やグループ ID、"
    "ケーパビリティ)を持つプロセス、メモリを読まれないようにしているプロセス"
    "(ssh-agent など)は、Linux の規則により Tavrel を起動したユーザーには開けません。"
    "tavrel-ptrace-helper もこれらを断ります。\n\n"
    "開くには、そのプロセスと同じユーザーで Tavrel を起動するか、root で起動してください。";

constexpr char kAttachingSwitchedOffText[] =
    "このプロセスのメモリを読み書きできません。\n\n"
    "管理者がプロセスへのアタッチを禁止しています(kernel.yama.ptrace_scope が 3)。"
    "この設定のあいだは、root を含めてどのプログラムも他のプロセスのメモリを開けません。"
    "次に起動し直すまで変えられません。";

constexpr char kHelperInUserNamespaceText[] =
    "このプロセスのメモリを読み書きできません。\n\n"
    "tavrel-ptrace-helper はコンテナーやサンドボックス(ユーザー名前空間)の中では働きません。"
    "そこではユーザー ID と権限の意味が変わり、開いてよいプロセスか確かめられないからです。"
    "Tavrel をコンテナーの外で起動してください。";

// The message for a process that runs but could not be opened; nullptr when
// the open failed because the process is gone, which needs none.
const char* DenialMessage(ProcessOpenFailure failure) {
  // Only the refusal kinds map to a text. kNone and kGone fall through to nullptr, so
  // AttachChosenProcess shows nothing for a process that has ended.
  switch (failure) {
    case ProcessOpenFailure::kDenied:
      return kNoRightToMemoryText;
    case ProcessOpenFailure::kOutOfUsersReach:
      return kOutOfUsersReachText;
    case ProcessOpenFailure::kAttachingSwitchedOff:
      return kAttachingSwitchedOffText;
    case ProcessOpenFailure::kHelperInUserNamespace:
      return kHelperInUserNamespaceText;
    case ProcessOpenFailure::kNone:
    case ProcessOpenFailure::kGone:
      break;
  }
  return nullptr;
}

}  // namespace

bool CCodeEngine::AttachChosenProcess(uint32_t processId, const std::string& exeName) {
  // LastOpenFailure is read right after Attach fails, so it describes the OpenProcess call that
  // Attach just made.
  if (Attach(processId, exeName)) return true;
  if (const char* message = DenialMessage(processServices_.LastOpenFailure())) {
    uiServices_.ShowMessage(message, MessageButtons::Ok, MessageIcon::Warning);
  }
  return false;
}

bool CCodeEngine::Attach(uint32_t processId, const std::string& exeName) {
  // Detaching comes first, so a failed open still leaves the engine detached: the old handle is
  // closed and dedicatedMatch and attachedExe are cleared.
  Detach();
  process_ = processServices_.OpenProcess(processId);
  if (!process_) return false;
  // The pid and exe name are recorded only on success. delayElapsed restarts at 0 for the new
  // attachment.
  attachedPid = processId;
  attachedExe = exeName;
  delayElapsed = 0;
  return true;
}

void CCodeEngine::Detach() {
  // Returns at once when nothing is attached, so Attach and the destructor can call it
  // unconditionally.
  if (!process_) return;
  process_->Close();
  process_.reset();
  dedicatedMatch = 0;
  attachedExe.clear();
}

bool CCodeEngine::IsTargetAlive() {
  // False when detached; otherwise the open handle decides.
  return process_ && process_->IsAlive();
}

int CCodeEngine::AutoAttach() {
  // Returns 0 at once when auto-attach is off or no dedicated exe is set. It also returns 0 when
  // the dedicated process is already matched and attached, even though an attachment exists.
  if (autoAttach == 0 || dedicatedExe.empty() || (dedicatedMatch == 1 && process_)) return 0;
  dedicatedMatch = 0;
  for (const ProcessEntry& entry : processServices_.ListProcesses()) {
    // Only the first listed process whose name matches is tried. If opening it fails,
    // dedicatedMatch stays 0 and later processes with the same name are not tried.
    const std::string name = EngineExeName(entry.exeName);
    if (name == dedicatedExe) {
      dedicatedMatch = Attach(entry.pid, name) ? 1 : 0;
      break;
    }
  }
  return dedicatedMatch;
}

void CCodeEngine::CheckDedicated(bool showMessage) {
  // A match needs both an attachment and a dedicated exe. Without either, dedicatedMatch drops to
  // 0 silently.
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
  // Returns 1 when no dedicated exe is set or no pid has been recorded. Otherwise the result is
  // whether the foreground process id equals attachedPid. A missing foreground id gives 0.
  if (dedicatedExe.empty() || attachedPid == 0) return 1;
  const std::optional<uint32_t> foreground = processServices_.ForegroundProcessId();
  return foreground && *foreground == attachedPid;
}
