// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of an assignment line: destination = operand 1 [operator operand 2].
#pragma once

#include <optional>

#include "editor/ui/line_dlg.h"

// A CLineDlg for assignment lines; the control ids go to the helpers that build its widgets, and
// Show and Store move a line's fields in and out of them.
class CAssignDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CAssignDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 206;
  enum Control {
    kIdWidth = 1015,
    kIdSign = 1016,
    kIdDestKind = 1017,
    kIdDest = 1018,
    kIdOp1Kind = 1019,
    kIdOp1 = 1020,
    kIdOperator = 1021,
    kIdOp2Kind = 1022,
    kIdOp2 = 1023,
  };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  std::optional<COperandField> dest_, op1_, op2_;
  QComboBox* operator_ = nullptr;
};
