// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/load_dlg.h"

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"

CLoadDlg::CLoadDlg(QWidget* parent) : CLineDlg(kLoadLine, kTemplateId, "ﾛｰﾄﾞ", parent) {
  // AddAddress puts the kind list and the address edit in one row. The address edit is the first
  // edit, so it gets the focus.
  address_ = AddAddress(kIdAddrKind, kIdAddr);
  fileName_ = AddEdit(kIdFileName, kMaxTextBytes);
  AddRow("ファイル名", fileName_);
  ShowEditedLine();
}

void CLoadDlg::Show(const CCodeLine& line) {
  const auto& load = static_cast<const CLoadLine&>(line);
  address_->Show(load.addrInVar, load.addr);
  fileName_->SetBytes(load.fileName);
}

// Reads the address and then the file name; an empty file name is refused with kMsgNoFileName. The
// line is written only when the reader has not failed.
void CLoadDlg::Store(CFieldReader& reader, CCodeLine& line) {
  const uint8_t addrInVar = address_->InVar();
  const int32_t addr = address_->Read(reader);
  std::string fileName = fileName_->NonEmptyBytes(reader, kPathBufferSize, kMsgNoFileName);
  if (reader.Failed()) return;
  auto& load = static_cast<CLoadLine&>(line);
  load.addrInVar = addrInVar;
  load.addr = addr;
  load.fileName = std::move(fileName);
}
