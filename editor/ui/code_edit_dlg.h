// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog in which the user writes one code: its name, its activation and
// its lines. It edits a working copy; OK binds every jump to its label and
// hands the copy to the engine's code list, Cancel throws it away.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "editor/code_edit_model.h"

class QComboBox;
class QKeyEvent;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CCp932LineEdit;
class QWidget;

class CCodeEditDlg : public QDialog {
  Q_OBJECT

 public:
  // codeIndex -1 makes a new code; otherwise the code at that index of the
  // engine's code list is edited. exec() returns Accepted once the code has
  // been appended to, or replaced in, the engine's list.
  explicit CCodeEditDlg(int codeIndex, QWidget* parent = nullptr);
  ~CCodeEditDlg() override;

  // Command ids of menu 106; also the object names of their actions.
  enum Command {
    kCmdEditLine = 2021,
    kCmdCut = 2022,
    kCmdCopy = 2023,
    kCmdPaste = 2024,
    kCmdDelete = 2025,
    kCmdMoveUp = 2026,
    kCmdMoveDown = 2027,
    kCmdAddAssign = 2028,
    kCmdAddLabel = 2029,
    kCmdAddJump = 2030,
    kCmdAddSave = 2031,
    kCmdAddLoad = 2032,
    kCmdAddKeyCheck = 2033,
    kCmdAddMessage = 2034,
    kCmdAddEnd = 2035,
    kCmdAddReturn = 2036,
    kCmdIndent = 2037,
    kCmdUnindent = 2038,
    kCmdAddFormula = 2039,
    kCmdAddCondition = 2040,
  };
  // Control ids; also the object names of the widgets.
  enum Control {
    kIdOk = 1,
    kIdCancel = 2,
    kIdSeparator = 1093,
    kIdName = 2017,
    kIdActivation = 2018,
    kIdLineList = 2019,
  };
  static constexpr int kTemplateId = 201;  // also the dialog's object name
  static constexpr int kMenuId = 106;

  void accept() override;

  // The "編集(&E)" pop-up, for its enabling rules and the context menu.
  QMenu* EditMenu() const { return editMenu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildMenu();
  void BuildControls();
  void LayOut();
  bool HandleListKey(int key, Qt::KeyboardModifiers modifiers);
  bool AddsALine(const QKeyEvent& key) const;
  void RunCommand(int command);
  void UpdateEditMenu();
  void ShowLastError();

  void AddLine(uint8_t kind);
  void EditLine();
  void DeleteRows(const std::vector<int>& selected, bool copyFirst);
  void Paste(const std::vector<int>& selected);
  void MoveRow(const std::vector<int>& selected, int newRow);

  QTreeWidgetItem* NewRow(int row) const;
  void FillRows();
  void RefreshRows(const std::vector<int>& rows);
  std::vector<int> SelectedRows() const;
  void SetRowSelected(int row, bool selected);
  void SelectRow(int row);

  bool isNew_;
  int codeIndex_;
  CCodeEditModel model_;
  bool lastErrorShown_ = false;

  QWidget* client_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QMenu* addMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QFrame* separator_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  CCp932LineEdit* nameEdit_ = nullptr;
  QLabel* activationLabel_ = nullptr;
  QComboBox* activationCombo_ = nullptr;
  QTreeWidget* lineList_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};
