// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/key_check_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "engine/code_line.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"

namespace {

// Key codes of the letters A and Z. Each letter row shows QChar(code) and stores the same code, so
// the loop makes 26 rows, from A to Z.
constexpr int32_t kKeyA = 0x41;
constexpr int32_t kKeyZ = 0x5A;
// Each list row keeps its key code under this role, so the stored code does not depend on the
// shown text.
constexpr int kKeyCodeRole = Qt::UserRole;

struct ArrowKey {
  const char* name;
  int32_t code;
};
// These rows come after the 26 letters, so the list has 30 rows, and the arrows show in this
// order.
const ArrowKey kArrowKeys[] = {{"→", 0x27}, {"←", 0x25}, {"↑", 0x26}, {"↓", 0x28}};

void AddKey(QListWidget* keys, const QString& name, int32_t code) {
  auto* item = new QListWidgetItem(name, keys);
  item->setData(kKeyCodeRole, code);
}

}  // namespace

CKeyCheckDlg::CKeyCheckDlg(QWidget* parent)
    : CLineDlg(kKeyCheckLine, kTemplateId, "キー判定", parent) {
  // This is the first AddEdit call, so ShowEditedLine gives the result-variable field the focus.
  variable_ = AddEdit(kIdVariable);
  auto* variableBox = new QVBoxLayout;
  variableBox->addWidget(variable_);
  AddGroup("結果を入れる変数(0～255)", variableBox);

  // The list is not built through an Add helper, so its object name is set here by hand.
  keys_ = new QListWidget(this);
  keys_->setObjectName(QString::number(kIdKey));
  for (int32_t code = kKeyA; code <= kKeyZ; ++code) AddKey(keys_, QChar(code), code);
  for (const ArrowKey& arrow : kArrowKeys) AddKey(keys_, QString::fromUtf8(arrow.name), arrow.code);
  auto* keyBox = new QVBoxLayout;
  keyBox->addWidget(keys_);
  AddGroup("Key", keyBox);

  auto* subKeyBox = new QVBoxLayout;
  shift_ = AddCheck(kIdShift, "Shift");
  ctrl_ = AddCheck(kIdCtrl, "Ctrl");
  alt_ = AddCheck(kIdAlt, "Alt");
  for (QCheckBox* check : {shift_, ctrl_, alt_}) subKeyBox->addWidget(check);
  AddGroup("Sub Key", subKeyBox);

  // The values the line stores.
  auto* legend = new QVBoxLayout;
  for (const char* text : {"戻り値", "0: 押されていない", "1: 押された", "2: 押しっぱなし"})
    legend->addWidget(new QLabel(QString::fromUtf8(text), this));
  AddGroup("", legend)->setFlat(true);

  // Selects A as the default for a new line. For a line that is not new, ShowEditedLine then
  // replaces it with the line's key.
  SelectKey(kKeyA);
  ShowEditedLine();
}

QCheckBox* CKeyCheckDlg::AddCheck(int id, const char* text) {
  auto* check = new QCheckBox(QString::fromUtf8(text), this);
  check->setObjectName(QString::number(id));
  return check;
}

// Clears the selection and current row first. A code that matches no row, for example one read
// from a file, then leaves nothing selected instead of the previous key.
void CKeyCheckDlg::SelectKey(int32_t key) {
  keys_->clearSelection();
  keys_->setCurrentRow(-1);
  for (int row = 0; row < keys_->count(); ++row) {
    if (keys_->item(row)->data(kKeyCodeRole).toInt() == key) {
      keys_->setCurrentRow(row);
      return;
    }
  }
}

void CKeyCheckDlg::Show(const CCodeLine& line) {
  const auto& check = static_cast<const CKeyCheckLine&>(line);
  shift_->setChecked(check.shift);
  ctrl_->setChecked(check.ctrl);
  alt_->setChecked(check.alt);
  SelectKey(check.key);
  variable_->setText(QString::fromStdString(FormatDecimal(check.var)));
}

void CKeyCheckDlg::Store(CFieldReader& reader, CCodeLine& line) {
  // Only the variable can be refused. The modifiers and the key are written after the check has
  // passed, so a refusal changes nothing.
  const int32_t var =
      reader.Variable(variable_->text().toStdString(), kMsgVariableRangeShort, kNameBufferSize);
  if (reader.Failed()) return;
  auto& check = static_cast<CKeyCheckLine&>(line);
  check.var = var;
  check.shift = shift_->isChecked() ? 1 : 0;
  check.ctrl = ctrl_->isChecked() ? 1 : 0;
  check.alt = alt_->isChecked() ? 1 : 0;
  const QList<QListWidgetItem*> selected = keys_->selectedItems();
  // With no row selected, A is stored, the same default the constructor shows.
  check.key = selected.isEmpty() ? kKeyA : selected.front()->data(kKeyCodeRole).toInt();
}
