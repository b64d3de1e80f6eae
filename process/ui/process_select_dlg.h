// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog in which the user picks the target process from the running
// processes, leaving out those whose name is on the exclusion list.
#pragma once

#include <QDialog>
#include <cstdint>
#include <map>
#include <string>

#include "process/exclude_list.h"

class CProcessServices;
class QPushButton;
class QTreeWidget;

class CProcessSelectDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdd = 200;
  static constexpr int kIdcProcessList = 1001;
  static constexpr int kIdSelect = 1;  // "選択"
  static constexpr int kIdcEnumerate = 1002;
  static constexpr int kIdcExclude = 1003;
  static constexpr int kIdcExcludeList = 1004;
  static constexpr int kIdCancel = 2;

  // The exclusion list is read from excludeListPath now and written back
  // there when the dialog ends, if it was changed.
  CProcessSelectDlg(CProcessServices& services, std::string excludeListPath,
                    QWidget* parent = nullptr);

  // The chosen process, valid after the dialog was accepted. The name is
  // upper-cased and in CP932, as the engine keeps it.
  uint32_t ProcessId() const { return processId_; }
  const std::string& ExeName() const { return exeName_; }

  QTreeWidget* ProcessList() const { return list_; }
  QPushButton* Button(int id) const;
  const CExcludeList& ExcludeList() const { return excludeList_; }

  void accept() override;
  void done(int result) override;

 private:
  QPushButton* AddButton(int id, const char* text);
  void Enumerate();
  void OnExclude();
  void OnExcludeList();
  int SelectedRow() const;
  void SelectRow(int row);

  CProcessServices& services_;
  const std::string excludeListPath_;
  CExcludeList excludeList_;
  bool changed_ = false;
  uint32_t processId_ = 0;
  std::string exeName_;
  QTreeWidget* list_;
  std::map<int, QPushButton*> buttons_;
};
