// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a load line: a file of the save folder into target memory
// at an address.
#pragma once

#include <optional>

#include "editor/ui/line_dlg.h"

class CLoadDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CLoadDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 210;
  enum Control { kIdAddrKind = 1058, kIdAddr = 1059, kIdFileName = 1060 };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  std::optional<CAddressField> address_;
  CCp932LineEdit* fileName_ = nullptr;
};
