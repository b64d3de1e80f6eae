// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/code_list_commands.h"

#include <algorithm>
#include <utility>

#include "engine/code_engine.h"
#include "engine/code_status_sink.h"
#include "platform/text_codec.h"

// Carries out the code list commands on the engine's code vector and run settings. Each change to
// the list is made under a CRunnerSuspension, so the timer runner does not run codes while rows
// move. CRunnerSuspension records the engine's runnerSuspended flag, sets it, and puts the
// recorded value back when it goes out of scope, so under nesting the flag stays set until the
// outermost suspension ends. ValidRow checks every row argument, and the commands that change rows
// return the row the view should select.
CRunnerSuspension::CRunnerSuspension(CCodeEngine& engine)
    : engine_(engine), wasSuspended_(engine.runnerSuspended) {
  engine_.runnerSuspended = true;
}

CRunnerSuspension::~CRunnerSuspension() {
  engine_.runnerSuspended = wasSuspended_;
}

bool CCodeListCommands::ValidRow(int row) const {
  return row >= 0 && static_cast<size_t>(row) < engine_.codes.size();
}

void CCodeListCommands::Run(int row, bool checked) {
  // With no dedicated executable named, any attached process may run codes; otherwise only a
  // matching one may.
  const bool mayRun = engine_.dedicatedExe.empty() || engine_.dedicatedMatch;
  if (!engine_.ProcessHandle() || !mayRun || !ValidRow(row) || !checked) return;
  CCode& code = *engine_.codes[static_cast<size_t>(row)];
  engine_.currentRow = row;
  std::string status = Cp932("実行");
  // A false return without an error code is not a failure: the code keeps the run status and its
  // check.
  const bool failed = !engine_.Run(code) && engine_.errorCode != kErrNone;
  if (failed) {
    CCodeEngine::GetErrorText(status, engine_.errorCode);
    // The failing code is disabled in the engine and, through the sink, unchecked in the view.
    code.enabled = 0;
  }
  if (!engine_.sink) return;
  engine_.sink->SetStatus(row, status.c_str());
  if (failed) engine_.sink->SetChecked(row, false);
}

int CCodeListCommands::Delete(int row) {
  if (!ValidRow(row)) return -1;
  {
    CRunnerSuspension suspension(engine_);
    // The scope ends the suspension right after the erase, before the new selection is worked out.
    engine_.codes.erase(engine_.codes.begin() + row);
  }
  // Selects the row that took the deleted one's place, or the new last row; deleting the only row
  // gives -1.
  return std::min(row, static_cast<int>(engine_.codes.size()) - 1);
}

void CCodeListCommands::Copy(int row) {
  if (!ValidRow(row)) return;
  CRunnerSuspension suspension(engine_);
  // The code's own clone is moved into the clipboard object, so later edits to the listed code do
  // not reach the clipboard.
  engine_.codeClipboard = std::move(*engine_.codes[static_cast<size_t>(row)]->Clone());
  engine_.clipboardFull = true;
}

int CCodeListCommands::Paste(int selectedRow) {
  if (!engine_.clipboardFull) return -1;
  CRunnerSuspension suspension(engine_);
  std::unique_ptr<CCode> code = engine_.codeClipboard.Clone();
  // A pasted code starts unchecked and with no error recorded, so it does not run until the user
  // checks it.
  code->enabled = 0;
  code->lastError = 0;
  code->errorLine = 0;
  // With no valid selection the code is appended at the end of the list.
  const int row = ValidRow(selectedRow) ? selectedRow : static_cast<int>(engine_.codes.size());
  engine_.codes.insert(engine_.codes.begin() + row, std::move(code));
  return row;
}

int CCodeListCommands::MoveUp(int row) {
  if (!ValidRow(row) || row == 0) return -1;
  CRunnerSuspension suspension(engine_);
  std::swap(engine_.codes[static_cast<size_t>(row)], engine_.codes[static_cast<size_t>(row - 1)]);
  return row - 1;
}

int CCodeListCommands::MoveDown(int row) {
  // ValidRow(row + 1) also rules out the last row, which has nothing below it.
  if (!ValidRow(row + 1) || row < 0) return -1;
  CRunnerSuspension suspension(engine_);
  std::swap(engine_.codes[static_cast<size_t>(row)], engine_.codes[static_cast<size_t>(row + 1)]);
  return row + 1;
}

void CCodeListCommands::Clear() {
  engine_.codes.clear();
  engine_.filePath.clear();
  // The run settings go back to their defaults: interval 1000, start delay 3000, and a limit of a
  // million steps, switched on.
  engine_.timerInterval = 1000;
  engine_.delayElapsed = 0;
  engine_.startDelay = 3000;
  engine_.maxSteps = 1000000;
  engine_.stepLimitOn = true;
  engine_.dedicatedExe.clear();
  engine_.CheckDedicated(false);
  ResetKeyStates();
}

bool CCodeListCommands::Open(const std::string& path) {
  engine_.loadError.clear();
  return engine_.LoadFile(path);
}

bool CCodeListCommands::AppendOpen(const std::string& path) {
  // With no current file there is nothing to append to, so the file is opened as a new one.
  if (engine_.filePath.empty()) return Open(path);
  engine_.loadError.clear();
  return engine_.AddFile(path);
}

std::string CCodeListCommands::LoadFailureText() const {
  if (!engine_.loadError.empty()) return Cp932ToUtf8(engine_.loadError);
  return "ファイル読み込みに失敗しました";
}

void CCodeListCommands::ResetKeyStates() {
  for (int key = 0; key < kKeyCount; ++key) {
    engine_.AsyncKeyState(key);
    engine_.keyStates[key] = 0;
  }
}

std::string CCodeListCommands::WindowTitle() const {
  std::string title = "Tavrel";
  if (engine_.attachedExe.empty()) return title;
  title += " - " + Cp932ToUtf8(engine_.attachedExe);
  // The mark appears in exactly the case where Run and the runner refuse to run codes: a dedicated
  // executable is set and the attached process does not match it.
  if (!engine_.dedicatedExe.empty() && !engine_.dedicatedMatch) title += " 非専用";
  return title;
}
