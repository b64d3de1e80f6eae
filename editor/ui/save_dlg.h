// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a save line: target memory at an address, of a size, into
// a file of the save folder.
#pragma once

#include <optional>

#include "editor/ui/line_dlg.h"

class CSaveDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CSaveDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 209;
  enum Control {
    kIdAddrKind = 1053,
    kIdAddr = 1054,
    kIdSizeKind = 1055,
    kIdSize = 1056,
    kIdFileName = 1057,
  };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  int32_t ReadSize(CFieldReader& reader) const;

  std::optional<CAddressField> address_;
  QComboBox* sizeKind_ = nullptr;
  CCp932LineEdit* size_ = nullptr;
  CCp932LineEdit* fileName_ = nullptr;
};
