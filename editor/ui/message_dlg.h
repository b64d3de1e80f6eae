// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a message line: the text shown in the code's row, with
// its variable markers. Typing stops at the line's 259-byte limit.
#pragma once

#include "editor/ui/line_dlg.h"

class CMessageDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CMessageDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 212;
  enum Control { kIdText = 1066 };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  CCp932LineEdit* text_ = nullptr;
};
