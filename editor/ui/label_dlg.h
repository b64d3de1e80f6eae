// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a label line: its name.
#pragma once

#include "editor/ui/line_dlg.h"

class CLabelDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CLabelDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 207;
  enum Control { kIdName = 1032 };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  CCp932LineEdit* name_ = nullptr;
};
