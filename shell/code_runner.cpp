// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/code_runner.h"

#include <string>

#include "engine/code_engine.h"
#include "engine/code_status_sink.h"
#include "platform/text_codec.h"

// Drives the timer codes. OnTimer ignores a tick that arrives during another, lets the engine
// auto-attach, copies the check boxes into the codes and then calls Tick. Tick checks that the
// target is alive before the walk and before each row, and runs each enabled timer code through
// RunRow. When the target is lost, LoseTarget detaches and clears every status. The start delay
// adds one timer interval per tick to the engine's delayElapsed, which the view resets on loads
// and settings changes.
void CCodeRunner::OnTimer(CRunnerHost& host) {
  if (inTick_) return;
  if (engine_.AutoAttach()) {
    host.UpdateTitle();
    host.OnAutoAttached();
  }
  inTick_ = true;
  host.SyncChecks();
  if (Tick()) host.UpdateTitle();
  inTick_ = false;
}

bool CCodeRunner::Tick() {
  if (!engine_.IsTargetAlive()) {
    LoseTarget();
    return true;
  }
  if (!MayRunCodes() || !DelayElapsed()) return false;
  for (size_t row = 0; row < engine_.codes.size(); ++row) {
    engine_.currentRow = static_cast<int32_t>(row);
    if (!engine_.IsTargetAlive()) {
      LoseTarget();
      return true;
    }
    if (!RunRow(engine_.currentRow)) {
      LoseTarget();
      return true;
    }
    // A suspension taken during a run means the list may be changing, so the walk ends at once.
    if (engine_.runnerSuspended) return false;
  }
  return false;
}

bool CCodeRunner::MayRunCodes() const {
  const bool dedicatedOk = engine_.dedicatedExe.empty() || engine_.dedicatedMatch == 1;
  return dedicatedOk && !engine_.runnerSuspended && engine_.ProcessHandle();
}

// The delay counts timer intervals, not measured time.
bool CCodeRunner::DelayElapsed() {
  engine_.delayElapsed += static_cast<uint32_t>(engine_.timerInterval);
  // An empty list has nothing to run, even once the delay is over.
  return static_cast<uint32_t>(engine_.startDelay) <= engine_.delayElapsed &&
         !engine_.codes.empty();
}

// False when the run failed because the target ended under it: the code is
// not at fault and keeps its check mark.
bool CCodeRunner::RunRow(int row) {
  static const std::string running = Cp932("実行中");
  static const std::string stopped = Cp932("実行");
  static const std::string waiting = Cp932("待機中");

  CCode& code = *engine_.codes[static_cast<size_t>(row)];
  if (!code.enabled) return true;
  // A code that is not a timer code only shows the waiting status.
  if (code.activation != kActivationTimer) {
    SetStatus(row, waiting);
  } else if (engine_.Run(code)) {
    SetStatus(row, running);
  } else if (engine_.errorCode != kErrNone) {
    if (!engine_.IsTargetAlive()) return false;
    std::string error;
    CCodeEngine::GetErrorText(error, engine_.errorCode);
    SetStatus(row, error);
    code.enabled = 0;
    if (engine_.sink) engine_.sink->SetChecked(row, false);
  } else {
    SetStatus(row, stopped);
  }
  return true;
}

void CCodeRunner::LoseTarget() {
  engine_.Detach();
  for (size_t row = 0; row < engine_.codes.size(); ++row) SetStatus(static_cast<int>(row), {});
}

void CCodeRunner::SetStatus(int row, const std::string& text) {
  if (engine_.sink) engine_.sink->SetStatus(row, text.c_str());
}
