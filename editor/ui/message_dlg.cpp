// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/message_dlg.h"

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui/font_scale.h"

CMessageDlg::CMessageDlg(QWidget* parent)
    : CLineDlg(kMessageLine, kTemplateId, "メッセージ", parent) {
  text_ = AddEdit(kIdText, kMaxTextBytes);
  text_->setMinimumWidth(ScaledPixels(*text_, 320));
  // AddField spans the whole row, so the text has no label beside it.
  AddField(text_);
  ShowEditedLine();
}

void CMessageDlg::Show(const CCodeLine& line) {
  text_->SetBytes(static_cast<const CMessageLine&>(line).text);
}

void CMessageDlg::Store(CFieldReader& reader, CCodeLine& line) {
  // Read before writing, so a refused text keeps the line's old text and the dialog stays open.
  std::string text = text_->Bytes(reader, kMaxTextBytes + 1);
  if (reader.Failed()) return;
  static_cast<CMessageLine&>(line).text = std::move(text);
}
