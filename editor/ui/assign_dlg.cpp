// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/assign_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "engine/code_line.h"
#include "platform/field_reader.h"

// Builds, fills and reads the dialog of one assignment line. The constructor lays out width and
// sign, the destination, "=", operand 1, the operator combo and operand 2. Show copies a line's
// fields into those widgets, and Store reads them back. Store reads every field through the one
// CFieldReader before it writes anything, so a failed field leaves the line as it was. The
// destination widget's kinds start at Address, and the line stores them with that offset removed.
CAssignDlg::CAssignDlg(QWidget* parent) : CLineDlg(kAssignLine, kTemplateId, "代入式", parent) {
  AddWidthAndSign(kIdWidth, kIdSign);
  auto* formula = new QGridLayout;
  dest_ = AddOperand(kIdDestKind, kIdDest, Address, formula, 0);
  formula->addWidget(new QLabel(QStringLiteral("="), this), 0, 2);
  op1_ = AddOperand(kIdOp1Kind, kIdOp1, LiteralHex, formula, 1);
  operator_ = AddCombo(kIdOperator, {"+", "-", "*", "/", "%", "&", "|", "<<", ">>"});
  formula->addWidget(operator_, 2, 0);
  op2_ = AddOperand(kIdOp2Kind, kIdOp2, LiteralHex, formula, 3);
  AddGroup("式", formula);
  ShowEditedLine();
}

void CAssignDlg::Show(const CCodeLine& line) {
  const auto& assign = static_cast<const CAssignLine&>(line);
  ShowWidthAndSign(assign.width, assign.isSigned);
  dest_->Show(Address + assign.destKind, assign.dest);
  op1_->Show(assign.op1Kind, assign.op1);
  // The combo's index is the operator code, so the items must stay in the order of the codes; a
  // code above kOpShr shows as the first item, "+".
  operator_->setCurrentIndex(assign.op <= kOpShr ? assign.op : 0);
  op2_->Show(assign.op2Kind, assign.op2);
}

void CAssignDlg::Store(CFieldReader& reader, CCodeLine& line) {
  const uint8_t width = Width();
  const uint8_t isSigned = Sign();
  const uint8_t destKind = dest_->Kind() - Address;
  const int32_t dest = dest_->Read(reader);
  const uint8_t op1Kind = op1_->Kind();
  const int32_t op1 = op1_->Read(reader);
  const uint8_t op2Kind = op2_->Kind();
  const int32_t op2 = op2_->Read(reader);
  // Stored back unchanged as the operator code, the inverse of the index mapping in Show.
  const uint8_t op = static_cast<uint8_t>(operator_->currentIndex());
  if (reader.Failed()) return;
  auto& assign = static_cast<CAssignLine&>(line);
  assign.width = width;
  assign.isSigned = isSigned;
  assign.destKind = destKind;
  assign.dest = dest;
  assign.op1Kind = op1Kind;
  assign.op1 = op1;
  assign.op = op;
  assign.op2Kind = op2Kind;
  assign.op2 = op2;
}
