// The application: the toolkit's application object and the start-up that
// creates the main window.
#pragma once

#include <QApplication>
#include <memory>

class CCodeEngine;
class CMainFrame;
class CMemEditState;

class CMainApp {
 public:
  CMainApp(int& argc, char** argv, CMemEditState& memEditState);
  ~CMainApp();
  CMainApp(const CMainApp&) = delete;
  CMainApp& operator=(const CMainApp&) = delete;

  // Creates and shows the main window on the engine.
  bool InitInstance(CCodeEngine& engine);
  // Runs the event loop until the main window has closed, then destroys the
  // main window while the engine still exists; returns the exit code.
  int Run();

  void OnAppAbout();

  CMainFrame* MainFrame() const { return mainFrame_.get(); }

 private:
  QApplication application_;
  CMemEditState& memEditState_;
  std::unique_ptr<CMainFrame> mainFrame_;
};
