// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/jump_dlg.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"

namespace {
// Index of the コール entry in the kind list; index 0 is a plain jump.
constexpr int kCallEntry = 1;
}

CJumpDlg::CJumpDlg(QWidget* parent) : CLineDlg(kJumpLine, kTemplateId, "ジャンプ", parent) {
  // Typing is capped at kMaxNameBytes. This is the first edit, so it gets the focus when the
  // dialog opens.
  label_ = AddEdit(kIdLabel, kMaxNameBytes);
  auto* labelBox = new QVBoxLayout;
  labelBox->addWidget(label_);
  AddGroup("ジャンプラベル名", labelBox);
  jumpKind_ = AddCombo(kIdJumpKind, {"ジャンプ", "コール"});
  auto* kindBox = new QVBoxLayout;
  kindBox->addWidget(jumpKind_);
  AddGroup("ジャンプの種類", kindBox);
  ShowEditedLine();
}

void CJumpDlg::Show(const CCodeLine& line) {
  const auto& jump = static_cast<const CJumpLine&>(line);
  label_->SetBytes(jump.label);
  jumpKind_->setCurrentIndex(jump.isCall ? kCallEntry : 0);
}

void CJumpDlg::Store(CFieldReader& reader, CCodeLine& line) {
  // The label is read before anything is written, so a refused label leaves both the label and the
  // jump kind unchanged.
  std::string label = label_->Bytes(reader, kNameBufferSize);
  if (reader.Failed()) return;
  auto& jump = static_cast<CJumpLine&>(line);
  // Any index other than the コール entry stores a plain jump (0).
  jump.isCall = jumpKind_->currentIndex() == kCallEntry ? 1 : 0;
  jump.label = std::move(label);
}
