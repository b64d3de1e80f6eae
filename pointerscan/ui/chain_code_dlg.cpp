// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointerscan/ui/chain_code_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/code_engine.h"
#include "engine/code_line.h"
#include "engine/run_context.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"

namespace {

// The numeric id becomes the widget's object name, so each field can be found by its id.
template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// Decimal as typed, or hexadecimal after "0x".
uint32_t ParseValueText(const std::string& text) {
  // Leading spaces are skipped only to spot a lower-case "0x" prefix; anything else, "0X"
  // included, is parsed as decimal and cast to uint32.
  const size_t start = text.find_first_not_of(' ');
  if (start != std::string::npos && text.compare(start, 2, "0x") == 0) {
    return ParseHexText(text.substr(start));
  }
  return static_cast<uint32_t>(ParseDecimalText(text));
}

}  // namespace

CChainCodeDlg::CChainCodeDlg(const std::string& name, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("コードを作る"));
  name_ = Named(new QLineEdit(QString::fromStdString(name)), kIdName);
  value_ = Named(new QLineEdit, kIdValue);
  width_ = Named(new QComboBox, kIdWidth);
  // The item order gives 8, 16 and 32 bits indexes 0, 1 and 2, which accept stores unchanged as
  // the width.
  width_->addItems({QStringLiteral("8bit"), QStringLiteral("16bit"), QStringLiteral("32bit")});
  width_->setCurrentIndex(kWidth32);
  activation_ = Named(new QComboBox, kIdActivation);
  // In the order of the activation numbers.
  activation_->addItems(
      {QStringLiteral("手動 (一度書き込む)"), QStringLiteral("タイマー (値を固定する)")});
  activation_->setCurrentIndex(kActivationTimer);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("名前:"), name_);
  form->addRow(QStringLiteral("値 (10進、0xで16進):"), value_);
  form->addRow(QStringLiteral("サイズ:"), width_);
  form->addRow(QStringLiteral("動作:"), activation_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CChainCodeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChainCodeDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The value is what the user has come to type.
  value_->setFocus();
}

// The name must convert to CP932 and be 1 to kMaxNameBytes bytes long; if not, a message is shown,
// the name field gets focus, and the dialog stays open. params_ is filled only once the name
// passes.
void CChainCodeDlg::accept() {
  std::optional<std::string> name = Utf8ToCp932(name_->text().toStdString());
  if (!name || name->empty() || name->size() > kMaxNameBytes) {
    Engine().UiServices().ShowMessage("名前は1～63バイトの、シフトJISで書ける文字にしてください");
    name_->setFocus();
    return;
  }
  params_.name = *name;
  // An empty or unparsable value is not refused here; it becomes whatever ParseValueText returns.
  params_.value = ParseValueText(value_->text().toStdString());
  params_.width = static_cast<uint8_t>(width_->currentIndex());
  params_.activation = activation_->currentIndex();
  QDialog::accept();
}
