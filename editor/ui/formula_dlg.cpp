// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/formula_dlg.h"

#include <QVBoxLayout>

#include "engine/formula_token.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui/font_scale.h"

CFormulaDlg::CFormulaDlg(QWidget* parent)
    : CLineDlg(kFormulaLine, kTemplateId, "手入力演算", parent) {
  setFont(FixedPitchFont());
  // Gives this dialog's own compiler the typed-arithmetic words once, here, before any Store
  // compiles with it.
  AddTypedArithmeticWords(compiler_);
  AddWidthAndSign(kIdWidth, kIdSign);
  source_ = AddEdit(kIdSource);
  source_->setMinimumWidth(ScaledPixels(*source_, 320));
  auto* formula = new QVBoxLayout;
  formula->addWidget(source_);
  AddGroup("式", formula);
  ShowEditedLine();
}

void CFormulaDlg::Show(const CCodeLine& line) {
  const auto& formula = static_cast<const CFormulaLine&>(line);
  ShowWidthAndSign(formula.width, formula.isSigned);
  source_->SetBytes(formula.source);
}

void CFormulaDlg::Store(CFieldReader& reader, CCodeLine& line) {
  // Width, sign and source go into a scratch line, so compiling and folding never touch the edited
  // line. Only a source that compiles and passes Check is moved into the line.
  CFormulaLine scratch;
  scratch.width = Width();
  scratch.isSigned = Sign();
  scratch.source = source_->Bytes(reader, kUnlimitedBufferSize);
  if (reader.Failed()) return;
  if (!compiler_.Compile(scratch) || !compiler_.Check(scratch.tokens)) {
    // The compiler's CP932 message becomes the reader's refusal, so accept shows it and leaves the
    // dialog open for another try.
    reader.Refuse(Cp932ToUtf8(compiler_.errorText));
    return;
  }
  // Folding runs only after both Compile and Check succeeded, and before the tokens are moved into
  // the line.
  compiler_.Fold(scratch);
  auto& formula = static_cast<CFormulaLine&>(line);
  formula.width = scratch.width;
  formula.isSigned = scratch.isSigned;
  formula.source = std::move(scratch.source);
  formula.tokens = std::move(scratch.tokens);
}
