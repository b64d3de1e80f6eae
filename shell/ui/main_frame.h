// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menu, toolbar, status bar and the code list view. It owns
// the timer that drives the code runner.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <map>

#include "shell/code_runner.h"

class CCodeEngine;
class CCodeListView;
class CMemEditState;
class QLabel;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, private CRunnerHost {
  Q_OBJECT

 public:
  CMainFrame(CCodeEngine& engine, CMemEditState& memEditState);
  ~CMainFrame() override;

  CCodeListView& View() const { return *view_; }
  QAction* Action(int id) const { return actions_.at(id); }
  QMenu* CodeMenu() const { return codeMenu_; }
  QMenu* MemoryMenu() const { return memoryMenu_; }
  QToolBar* ToolBar() const { return toolBar_; }

  // Dispatches a command: first to the view, then to the frame.
  void OnCommand(int id);

  // Restarts the runner's timer with a new period in milliseconds.
  void RestartRunnerTimer(int interval);
  int RunnerTimerInterval() const { return runnerTimer_.interval(); }

  // Shows the attached target's window base in the status bar, or nothing
  // when there is no target or its window starts at 0.
  void UpdateWindowBase();

  // The memory editor's frame, once it exists. Closing the main window asks
  // it first, and the memory editor command shows it.
  void SetMemEditFrame(QWidget* frame) { memEditFrame_ = frame; }
  QWidget* MemEditFrame() const { return memEditFrame_; }

 signals:
  // A command neither the view nor the frame handles (the about box).
  void applicationCommand(int id);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  QAction* AddMenuItem(QMenu* menu, int id);
  void UpdateCodeMenu();
  void UpdateMemoryMenu();
  void EnableAllActions();

  void SyncChecks() override;
  void UpdateTitle() override;
  void OnAutoAttached() override;

  CCodeEngine& engine_;
  CMemEditState& memEditState_;
  CCodeListView* view_;
  CCodeRunner runner_;
  QTimer runnerTimer_;
  std::map<int, QAction*> actions_;
  QMenu* codeMenu_ = nullptr;
  QMenu* memoryMenu_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* windowBasePane_ = nullptr;
  QPointer<QWidget> memEditFrame_;
};
