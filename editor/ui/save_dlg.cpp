// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/save_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"

namespace {
// Index of 変数 in the size list; entry 0 is a literal decimal size.
constexpr int kSizeInVarEntry = 1;
}

CSaveDlg::CSaveDlg(QWidget* parent) : CLineDlg(kSaveLine, kTemplateId, "ｾｰﾌﾞ", parent) {
  address_ = AddAddress(kIdAddrKind, kIdAddr);
  // The size row comes after the address row and before the file name row.
  sizeKind_ = AddCombo(kIdSizeKind, {"実数", "変数"});
  size_ = AddEdit(kIdSize);
  AddRow("サイズ", sizeKind_, size_);
  fileName_ = AddEdit(kIdFileName, kMaxTextBytes);
  AddRow("ファイル名", fileName_);
  ShowEditedLine();
}

void CSaveDlg::Show(const CCodeLine& line) {
  const auto& save = static_cast<const CSaveLine&>(line);
  address_->Show(save.addrInVar, save.addr);
  sizeKind_->setCurrentIndex(save.sizeInVar ? kSizeInVarEntry : 0);
  size_->setText(QString::fromStdString(FormatDecimal(save.size)));
  fileName_->SetBytes(save.fileName);
}

// A variable size is checked against the short variable range. A literal size is parsed as
// decimal, and zero is refused. For example, "0" gives kMsgSizeNotPositive, while "16" returns 16.
int32_t CSaveDlg::ReadSize(CFieldReader& reader) const {
  const std::string text = size_->text().toStdString();
  if (sizeKind_->currentIndex() == kSizeInVarEntry)
    return reader.Variable(text, kMsgVariableRangeShort);
  const int32_t size = reader.Decimal(text);
  // After the refusal the value is still returned. Store discards it because the reader has
  // failed.
  if (size == 0) reader.Refuse(kMsgSizeNotPositive);
  return size;
}

void CSaveDlg::Store(CFieldReader& reader, CCodeLine& line) {
  const uint8_t addrInVar = address_->InVar();
  const int32_t addr = address_->Read(reader);
  // Uses the same entry test as ReadSize, so the stored flag matches how the size was read.
  const uint8_t sizeInVar = sizeKind_->currentIndex() == kSizeInVarEntry ? 1 : 0;
  const int32_t size = ReadSize(reader);
  std::string fileName = fileName_->NonEmptyBytes(reader, kPathBufferSize, kMsgNoFileName);
  // Nothing is written unless the address, the size and the file name all passed.
  if (reader.Failed()) return;
  auto& save = static_cast<CSaveLine&>(line);
  save.addrInVar = addrInVar;
  save.addr = addr;
  save.sizeInVar = sizeInVar;
  save.size = size;
  save.fileName = std::move(fileName);
}
