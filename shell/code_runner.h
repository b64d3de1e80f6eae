// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the timer codes on every tick of the main window's timer: keeps the
// attachment to the dedicated process, waits out the start delay, then runs
// each enabled timer code once, in list order, reporting through the sink.
#pragma once

#include <string>

class CCodeEngine;

// What a tick needs from the window that shows the code list.
class CRunnerHost {
 public:
  virtual ~CRunnerHost() = default;
  // Copies each row's check box into its code's enabled flag.
  virtual void SyncChecks() = 0;
  virtual void UpdateTitle() = 0;
  // The engine has just attached a process by itself.
  virtual void OnAutoAttached() = 0;
};

class CCodeRunner {
 public:
  explicit CCodeRunner(CCodeEngine& engine) : engine_(engine) {}

  // One timer tick as the main window handles it. A tick that arrives while
  // another is being handled (from a nested event loop) does nothing.
  void OnTimer(CRunnerHost& host);

  // One runner step; true when the attachment went away in it.
  bool Tick();

 private:
  bool MayRunCodes() const;
  bool DelayElapsed();
  bool RunRow(int row);
  // The target has gone: detaches and empties every status.
  void LoseTarget();
  void SetStatus(int row, const std::string& text);

  CCodeEngine& engine_;
  bool inTick_ = false;
};
