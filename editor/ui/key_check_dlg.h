// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of a key check line: the result variable, the key and the
// modifiers that must be held with it.
#pragma once

#include "editor/ui/line_dlg.h"

class QCheckBox;
class QListWidget;

class CKeyCheckDlg : public CLineDlg {
  Q_OBJECT

 public:
  explicit CKeyCheckDlg(QWidget* parent = nullptr);

  static constexpr int kTemplateId = 211;
  enum Control {
    kIdKey = 1061,
    kIdShift = 1062,
    kIdCtrl = 1063,
    kIdAlt = 1064,
    kIdVariable = 1065,
  };

 protected:
  void Show(const CCodeLine& line) override;
  void Store(CFieldReader& reader, CCodeLine& line) override;

 private:
  QCheckBox* AddCheck(int id, const char* text);
  void SelectKey(int32_t key);

  CCp932LineEdit* variable_ = nullptr;
  QListWidget* keys_ = nullptr;
  QCheckBox* shift_ = nullptr;
  QCheckBox* ctrl_ = nullptr;
  QCheckBox* alt_ = nullptr;
};
