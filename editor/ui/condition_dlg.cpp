// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/condition_dlg.h"

#include <QComboBox>
#include <QGridLayout>

#include "engine/code_line.h"
#include "platform/field_reader.h"

// Adds the width and sign rows, then a three-row grid: operand 1 in row 0, the comparison list in
// row 1 and operand 2 in row 2. Both operands list every kind from LiteralHex on.
CConditionDlg::CConditionDlg(QWidget* parent)
    : CLineDlg(kConditionLine, kTemplateId, "条件式", parent) {
  AddWidthAndSign(kIdWidth, kIdSign);
  auto* condition = new QGridLayout;
  op1_ = AddOperand(kIdOp1Kind, kIdOp1, LiteralHex, condition, 0);
  compare_ = AddCombo(kIdCompare, {"==", "!=", ">=", "<=", ">", "<"});
  condition->addWidget(compare_, 1, 0);
  op2_ = AddOperand(kIdOp2Kind, kIdOp2, LiteralHex, condition, 2);
  AddGroup("条件", condition);
  ShowEditedLine();
}

void CConditionDlg::Show(const CCodeLine& line) {
  const auto& condition = static_cast<const CConditionLine&>(line);
  ShowWidthAndSign(condition.width, condition.isSigned);
  op1_->Show(condition.op1Kind, condition.op1);
  op2_->Show(condition.op2Kind, condition.op2);
  // The list has six entries, in the order of the compare values. A value above kCmpLt, which no
  // entry stands for, shows entry 0 (==) instead.
  compare_->setCurrentIndex(condition.compare <= kCmpLt ? condition.compare : 0);
}

// Reads every control into locals before anything is written. If the reader refuses an operand,
// the line keeps all its old values and accept keeps the dialog open.
void CConditionDlg::Store(CFieldReader& reader, CCodeLine& line) {
  const uint8_t width = Width();
  const uint8_t isSigned = Sign();
  const uint8_t op1Kind = op1_->Kind();
  const int32_t op1 = op1_->Read(reader);
  const uint8_t op2Kind = op2_->Kind();
  const int32_t op2 = op2_->Read(reader);
  const uint8_t compare = static_cast<uint8_t>(compare_->currentIndex());
  if (reader.Failed()) return;
  auto& condition = static_cast<CConditionLine&>(line);
  condition.width = width;
  condition.isSigned = isSigned;
  condition.op1Kind = op1Kind;
  condition.op1 = op1;
  condition.op2Kind = op2Kind;
  condition.op2 = op2;
  condition.compare = compare;
}
