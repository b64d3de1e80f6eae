// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog in which the user removes names from the exclusion list. It
// works on the list it is given; deletions take effect at once.
#pragma once

#include <QDialog>

class CExcludeList;
class QListWidget;
class QPushButton;

class CExcludeListDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdd = 214;
  static constexpr int kIdcNames = 1005;
  static constexpr int kIdcDelete = 1006;
  static constexpr int kIdClose = 1;  // "閉じる"

  explicit CExcludeListDlg(CExcludeList& list, QWidget* parent = nullptr);

  QListWidget* NameList() const { return names_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  void Fill();
  void OnDelete();

  CExcludeList& list_;
  QListWidget* names_;
  QPushButton* delete_;
  QPushButton* close_;
};
