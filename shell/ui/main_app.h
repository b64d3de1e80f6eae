// SPDX-License-Identifier: GPL-3.0-or-later
// The application: the toolkit's application object and the start-up that
// creates the main window.
#pragma once

#include <QApplication>
#include <memory>

class CCodeEngine;
class CMainFrame;
class CMemEditFrm;
class CMemEditState;
class CSnapshotLimitMemory;

class CMainApp {
 public:
  CMainApp(int& argc, char** argv, CMemEditState& memEditState);
  ~CMainApp();
  CMainApp(const CMainApp&) = delete;
  CMainApp& operator=(const CMainApp&) = delete;

  // Creates the main window on the engine and the memory editor hidden at
  // 640 x 480, then shows the main window. The snapshot limit of the last
  // run is set again.
  bool InitInstance(CCodeEngine& engine);
  // Runs the event loop until the main window has closed, then destroys the
  // main window while the engine still exists and keeps a snapshot limit
  // that was changed for the next run; returns the exit code.
  int Run();

  void OnAppAbout();

  CMainFrame* MainFrame() const { return mainFrame_.get(); }
  CMemEditFrm* MemEditFrame() const { return memEditFrame_.get(); }

 private:
  QApplication application_;
  CMemEditState& memEditState_;
  std::unique_ptr<CMainFrame> mainFrame_;
  std::unique_ptr<CMemEditFrm> memEditFrame_;
  std::unique_ptr<CSnapshotLimitMemory> snapshotLimitMemory_;
};
