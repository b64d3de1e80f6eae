// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a jump or call line: the label and whether it is a call.
// The label is bound when the code is confirmed, not here.
#pragma once

#include "editor/ui/line_dlg.h"

class CJumpDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CJumpDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 217;
  enum Control { kIdLabel = 1097, kIdJumpKind = 1098 };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  CCp932LineEdit* label_ = nullptr;
  QComboBox* jumpKind_ = nullptr;
};
