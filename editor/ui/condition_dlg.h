// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a condition line: operand 1 compared with operand 2.
#pragma once

#include <optional>

#include "editor/ui/line_dlg.h"

// Show and Store cast the edited line to CConditionLine. CLineDlg only calls them when the
// engine's edited line is of kind kConditionLine.
class CConditionDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CConditionDlg(QWidget* parent = nullptr);

  // CLineDlg makes this the dialog's object name. Each Control value becomes the object name of
  // its widget.
  static constexpr int kTemplateId = 208;
  enum Control {
    kIdWidth = 1024,
    kIdSign = 1025,
    kIdOp1Kind = 1026,
    kIdOp1 = 1027,
    kIdOp2Kind = 1028,
    kIdOp2 = 1029,
    kIdCompare = 1030,
  };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  // These are optional because COperandField has no default constructor. The constructor fills
  // both through AddOperand before ShowEditedLine reads them.
  std::optional<COperandField> op1_, op2_;
  QComboBox* compare_ = nullptr;
};
