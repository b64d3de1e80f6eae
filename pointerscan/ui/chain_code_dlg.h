// SPDX-License-Identifier: GPL-3.0-or-later
// Asks how a chain becomes a code: its name, the value and width to write,
// and whether it runs on the timer (pins the value) or by hand.
#pragma once

#include <QDialog>
#include <string>

#include "pointerscan/chain_code.h"

class QComboBox;
class QLineEdit;

class CChainCodeDlg : public QDialog {
  Q_OBJECT

 public:
  // Control ids; also the object names of the widgets.
  enum Control {
    kIdName = 3150,
    kIdValue = 3151,
    kIdWidth = 3152,
    kIdActivation = 3153,
  };

  // name: the suggested code name (UTF-8).
  CChainCodeDlg(const std::string& name, QWidget* parent = nullptr);

  // What the user chose; meaningful after the dialog was accepted.
  const ChainCodeParams& Params() const { return params_; }

  void accept() override;

 private:
  QLineEdit* name_;
  QLineEdit* value_;
  QComboBox* width_;
  QComboBox* activation_;
  ChainCodeParams params_;
};
