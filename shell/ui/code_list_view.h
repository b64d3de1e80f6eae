// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's only view: the code list, one row per code of the
// engine, with the code's name and check box, its activation, its run status
// and its last message. It is the engine's status sink and carries out the
// commands that work on codes and code files.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/code_status_sink.h"
#include "process/target_address.h"
#include "shell/code_list_commands.h"

class CCodeEngine;
class CMainFrame;
class CMemEditState;
class CPointerScanDlg;
class CSearchDlg;
class QTableWidget;

class CCodeListView : public QWidget, public CCodeStatusSink {
  Q_OBJECT

 public:
  enum Column { kColumnName, kColumnActivation, kColumnStatus, kColumnMessage, kColumnCount };

  CCodeListView(CCodeEngine& engine, CMemEditState& memEditState, CMainFrame& frame);

  // Carries out a command of the view; false when the command is not one.
  bool OnCommand(int id);

  void RefreshCodeList();
  // Copies each row's check box into its code's enabled flag.
  void SyncChecks();
  void UpdateTitle();

  // The first selected row, or -1.
  int SelectedRow() const;
  void SelectRow(int row);

  void SetStatus(int row, const char* text) override;
  void SetMessage(int row, const char* text) override;
  void SetChecked(int row, bool on) override;

  QTableWidget* CodeList() const { return list_; }
  // The search window, once command 32777 has made it.
  CSearchDlg* SearchDlg() const { return searchDlg_; }
  // The pointer search window, once it has been opened.
  CPointerScanDlg* PointerScanDlg() const { return pointerScanDlg_; }
  // Opens the pointer search, with the address filled in when one is given.
  void OpenPointerScan(std::optional<TargetAddress> address);

 signals:
  // The user asked for the menu of code commands at a screen position.
  void contextMenuRequested(const QPoint& globalPos);

 private:
  void SetCellText(int row, int column, const char* cp932);
  bool IsChecked(int row) const;

  void OnRun();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnCopy();
  void OnCut();
  void OnPaste();
  void OnMoveUp();
  void OnMoveDown();
  void OnNew();
  void OnSave();
  void OnSaveAs();
  void OnOpen();
  void OnAppendOpen();
  void OnCodeSettings();
  void OnProcessSelect();
  void OnMemoryEditor();
  void OnSearch();
  void OnReadMe();
  // Shows the memory editor at an address and logs the jump as of kind.
  void OpenMemEditAt(TargetAddress address, uint8_t kind);
  // The selected search hit's address, else the memory editor's caret.
  std::optional<TargetAddress> AddressInFocus() const;

  // Opens the code edit dialog for code index (-1: a new code); true when
  // the user accepted and the engine's list holds the result.
  bool EditCode(int index);
  bool EditCodeSettings();
  void ShowSelectionAfter(int row);
  std::optional<std::string> AskCodeFileToOpen();
  void SaveTo(std::string path);
  void ShowLoadFailure();
  // A code file replaced the codes and settings.
  void StartLoadedFile();

  CCodeEngine& engine_;
  CMemEditState& memEditState_;
  CMainFrame& frame_;
  CCodeListCommands commands_;
  QTableWidget* list_;
  CSearchDlg* searchDlg_ = nullptr;            // a child of the main window, made on first use
  CPointerScanDlg* pointerScanDlg_ = nullptr;  // the same
};
