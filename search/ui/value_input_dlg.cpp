// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ui/value_input_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/code_engine.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui_services.h"

namespace {

// Pairs a format bit with its label in the format list.
struct FormatEntry {
  CValueInputDlg::Format format;
  const char* name;
};
// The order here sets the list order; list index i corresponds to offered_[i].
const FormatEntry kFormats[] = {
    {CValueInputDlg::kDecimal, "10進数"},
    {CValueInputDlg::kHex, "16進数"},
    {CValueInputDlg::kString, "文字列"},
};

}  // namespace

CValueInputDlg::CValueInputDlg(unsigned formats, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kTemplateId));
  setWindowTitle(QStringLiteral("数値を入力"));
  formatList_ = new QComboBox(this);
  formatList_->setObjectName(QString::number(kIdFormat));
  // Only formats whose bit is set are listed. For example, kDecimal | kHex (3) lists two entries
  // and skips kString.
  for (const FormatEntry& entry : kFormats) {
    if (!(formats & entry.format)) continue;
    offered_.push_back(entry.format);
    formatList_->addItem(QString::fromUtf8(entry.name));
  }
  // A single offered format leaves nothing to choose, so the list is disabled.
  formatList_->setEnabled(offered_.size() != 1);
  formatList_->setCurrentIndex(0);
  input_ = new CCp932LineEdit(0, this);
  input_->setObjectName(QString::number(kIdInput));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::number(kIdOk));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole)
      ->setObjectName(QString::number(kIdCancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &CValueInputDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CValueInputDlg::reject);

  // The choices list stays hidden until SetChoices gives it entries. Activating an entry puts the
  // text stored as its item data into the field, selected for retyping.
  choices_ = new QComboBox(this);
  choices_->setObjectName(QString::number(kIdChoices));
  choices_->setPlaceholderText(QStringLiteral("候補から選ぶ"));
  choices_->hide();
  connect(choices_, &QComboBox::activated, this, [this](int index) {
    input_->setText(choices_->itemData(index).toString());
    input_->selectAll();
    input_->setFocus();
  });

  auto* body = new QVBoxLayout(this);
  body->addWidget(formatList_);
  body->addWidget(input_);
  body->addWidget(choices_);
  body->addWidget(buttons);
  // The field starts with value_ (0) shown in the first offered format.
  ShowInput();
  input_->setFocus();
}

CValueInputDlg::Format CValueInputDlg::SelectedFormat() const {
  const int index = formatList_->currentIndex();
  // An index outside offered_, such as -1 when no format was offered, reads as kDecimal.
  return index >= 0 && index < static_cast<int>(offered_.size()) ? offered_[index] : kDecimal;
}

void CValueInputDlg::SetValue(int32_t value) {
  value_ = value;
  ShowInput();
}

void CValueInputDlg::SetText(const std::string& cp932) {
  text_ = cp932;
  ShowInput();
}

void CValueInputDlg::SetNumberText(const std::string& utf8) {
  // value_ is left as it is; the number comes back through TypedText. A later SetValue or SetText
  // would overwrite this text through ShowInput.
  input_->setText(QString::fromStdString(utf8));
  input_->selectAll();
}

void CValueInputDlg::SetTitle(const std::string& title) {
  if (!title.empty()) setWindowTitle(QString::fromStdString(title));
}

void CValueInputDlg::SetChoices(const std::vector<std::pair<std::string, std::string>>& choices) {
  choices_->clear();
  for (const auto& [label, text] : choices) {
    choices_->addItem(QString::fromStdString(label), QString::fromStdString(text));
  }
  choices_->setCurrentIndex(-1);
  choices_->setVisible(!choices.empty());
}

void CValueInputDlg::ShowInput() {
  // Only the selected format's source is shown: value_ for the two number formats, text_ for
  // kString.
  switch (SelectedFormat()) {
    case kDecimal:
      input_->setText(QString::fromStdString(FormatDecimal(value_)));
      break;
    case kHex:
      input_->setText(QString::fromStdString(FormatHex8(value_)));
      break;
    case kString:
      input_->SetBytes(text_);
      break;
  }
  // Typing replaces the value shown.
  input_->selectAll();
}

void CValueInputDlg::accept() {
  CFieldReader reader;
  const std::string typed = input_->text().toStdString();
  // Parsing goes into copies, so a failed read leaves value_, text_ and typed_ unchanged and keeps
  // the dialog open. The answer of the format not selected keeps its earlier value.
  int32_t value = value_;
  std::string text = text_;
  switch (SelectedFormat()) {
    case kDecimal:
      value = reader.Decimal(typed, kUnlimitedBufferSize);
      break;
    case kHex:
      value = reader.Hex(typed, kUnlimitedBufferSize);
      break;
    case kString:
      text = input_->Bytes(reader, kUnlimitedBufferSize);
      break;
  }
  if (reader.Failed()) {
    Engine().UiServices().ShowMessage(reader.Message());
    return;
  }
  // These are stored only after a successful read, just before the dialog closes as accepted.
  value_ = value;
  text_ = std::move(text);
  typed_ = typed;
  QDialog::accept();
}
