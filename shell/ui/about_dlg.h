// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program icon, its name and version.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
