// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a typed-arithmetic line: width, sign and the expression,
// which is compiled, checked and folded on OK; the compiler's message
// keeps the dialog open.
#pragma once

#include "editor/ui/line_dlg.h"
#include "engine/formula_compiler.h"

class CFormulaDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CFormulaDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 216;
  enum Control { kIdWidth = 1094, kIdSign = 1095, kIdSource = 1096 };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  CFormulaCompiler compiler_;
  CCp932LineEdit* source_ = nullptr;
};
