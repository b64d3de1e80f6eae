// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program icon, the program's name and version, and OK.
#pragma once

#include <QDialog>

class CAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutBox(QWidget* parent = nullptr);
};
