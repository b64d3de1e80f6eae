// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/label_dlg.h"

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"

CLabelDlg::CLabelDlg(QWidget* parent) : CLineDlg(kLabelLine, kTemplateId, "ラベル作成", parent) {
  name_ = AddEdit(kIdName, kMaxNameBytes);
  // AddRow gives the single edit the width of two grid columns.
  AddRow("ラベル名", name_);
  ShowEditedLine();
}

void CLabelDlg::Show(const CCodeLine& line) {
  name_->SetBytes(static_cast<const CLabelLine&>(line).name);
}

void CLabelDlg::Store(CFieldReader& reader, CCodeLine& line) {
  // Read before writing, so a refused name keeps the line's old name and the dialog stays open.
  std::string name = name_->Bytes(reader, kNameBufferSize);
  if (reader.Failed()) return;
  static_cast<CLabelLine&>(line).name = std::move(name);
}
