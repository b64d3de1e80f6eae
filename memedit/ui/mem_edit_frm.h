// SPDX-License-Identifier: GPL-3.0-or-later
// The memory editor's window: the hex view above, the pane container with
// the struct edit pane, the mark list and the jump log below, the menu, two
// toolbars at the bottom and the status bar. It routes commands to the
// active pane first and then handles its own: the mark list files, the pane
// switches, refresh and real-time update, the structure positions, close.
// Created hidden at start-up, hidden (never destroyed) by closing, and never
// shown while no target is attached.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "memedit/ui/mem_edit_pane.h"

class CJumpLogView;
class CMarkListView;
class CMemEditState;
class CMemEditView;
class CMultiView;
class CStructEditView;
class CUiServices;
class QComboBox;
class QLabel;
class QSplitter;
class QToolBar;

class CMemEditFrm : public QMainWindow, public CMemEditFrameLink {
  Q_OBJECT

 public:
  static constexpr int kRefreshInterval = 100;  // ms, real-time update

  CMemEditFrm(CMemEditState& state, CUiServices& ui, QWidget* parent = nullptr);
  ~CMemEditFrm() override;

  // Offers a command to the active pane, then to the frame; a command
  // without a handler on that route does nothing.
  void OnCommand(int id);
  // Whether the command has an enabled handler on the route right now.
  bool IsCommandAvailable(int id) const;

  // The menu item of a command.
  QAction* Action(int id) const { return menuActions_.at(id); }
  // A toolbar's button of a command, or null.
  QAction* Button(const QToolBar* toolBar, int id) const;
  QToolBar* MarkListBar() const { return markListBar_; }
  QToolBar* JumpLogBar() const { return jumpLogBar_; }
  QToolBar* StructBar() const { return structBar_; }
  // Combo box 1201 on the structure toolbar: the stored structures by name.
  QComboBox* StructCombo() const { return structCombo_; }
  QLabel* StatusPane(int index) const { return statusPanes_[index]; }

  CMemEditView& HexView() const { return *hexView_; }
  CMultiView& Panes() const { return *multiView_; }
  CMarkListView& MarkList() const { return *markList_; }
  CJumpLogView& JumpLog() const { return *jumpLog_; }
  CStructEditView& StructEdit() const { return *structEdit_; }
  // The pane that gets commands first: the hex view, the pane container or none.
  CMemEditPane* ActivePane() const { return activePane_; }
  bool RealTimeUpdate() const { return realTimeUpdate_; }

  // CMemEditFrameLink
  void OnMemEditGoto(TargetAddress address, int flags) override;
  void OnMemEditStatus(int pane, const QString& text) override;
  bool OnMemEditWrite(TargetAddress address, const std::vector<uint8_t>& bytes) override;

  // Where the structure definition file last opened is remembered (a file
  // holding its path); the file it names is opened again now. A file that
  // is gone or no longer valid is left out with a message in the status
  // bar. Without this call nothing is remembered.
  void RememberStructFileIn(const std::string& memoryPath);

  // Opens the pointer search for the value at an address (set by the owner).
  std::function<void(TargetAddress address)> openPointerScan;

  // Showing is refused while no target is attached.
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildPanes();
  void BuildMenus();
  void BuildToolBars();
  void BuildStatusBar();
  QAction* NewCommandAction(int id);
  QToolBar* NewToolBar(int resourceId, std::initializer_list<int> ids);
  void LoadToolBarIcons();

  void SetActivePane(CMemEditPane* pane);
  void FollowFocus(QWidget* focused);
  void UpdateCommandStates();
  void OnFrameCommand(int id);
  void CheckPaneButton(int id);
  void ShowMarkList();
  void ShowJumpLog();
  void ShowStructEdit();
  void BuildStructCombo();
  void FillStructCombo();
  void OnOpenStructFile();
  // Reads a definition file into the store; false, with the store as it
  // was, when it cannot be read (the error's text in errorText).
  bool LoadStructFile(const std::string& path, std::string& errorText);
  void Refresh();
  void OnTimer();
  // The title, followed by the target's window base when it is not 0.
  void UpdateTitle();

  // The unsaved-marks prompt: false when the caller must stop.
  bool PromptUnsavedMarks();
  enum class SaveResult { kSaved, kCancelled, kFailed };
  SaveResult SaveMarkList();
  SaveResult SaveMarkListAs();
  SaveResult WriteMarks(const std::string& path);
  void OnNewMarkList();
  void OnOpenMarkList();
  void OnSetStructBase();
  void OnStructPosition(bool next);

  CMemEditState& state_;
  CUiServices& ui_;
  CMemEditView* hexView_ = nullptr;
  CMultiView* multiView_ = nullptr;
  CStructEditView* structEdit_ = nullptr;
  CMarkListView* markList_ = nullptr;
  CJumpLogView* jumpLog_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QToolBar* markListBar_ = nullptr;
  QToolBar* jumpLogBar_ = nullptr;
  QToolBar* structBar_ = nullptr;
  QComboBox* structCombo_ = nullptr;
  std::string structFileMemory_;
  QLabel* statusPanes_[2] = {};
  std::map<int, QAction*> menuActions_;
  std::multimap<int, QAction*> buttons_;
  CMemEditPane* activePane_ = nullptr;
  bool firstActivationDone_ = false;
  bool realTimeUpdate_ = false;
  bool iconsLoaded_ = false;
  QTimer timer_;
};
