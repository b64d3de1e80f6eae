// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/line_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/ui/assign_dlg.h"
#include "editor/ui/condition_dlg.h"
#include "editor/ui/formula_dlg.h"
#include "editor/ui/jump_dlg.h"
#include "editor/ui/key_check_dlg.h"
#include "editor/ui/label_dlg.h"
#include "editor/ui/load_dlg.h"
#include "editor/ui/message_dlg.h"
#include "editor/ui/save_dlg.h"
#include "engine/code_engine.h"
#include "platform/field_reader.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui_services.h"

namespace {

// Turns the UTF-8 source texts of titles, labels and entries into QString.
QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// Shows entry index, or the first entry for a value no entry stands for
// (possible only in a line read from a file).
void SelectEntry(QComboBox* combo, int index) {
  // For example, with 3 entries an index of 3 or -1 shows entry 0.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

// Indexed by operand kind: AddOperand adds entries from firstKind up to VariableAddress.
const char* const kOperandEntries[] = {"実数(16進)", "実数(10進)", "アドレス(16進)", "変数",
                                       "アドレス(変数)"};

}  // namespace

// The body holds the grid of rows first, then the groups, and the button box last; AddGroup
// inserts each group above the buttons.
CLineDlg::CLineDlg(uint8_t kind, int templateId, const char* title, QWidget* parent)
    : QDialog(parent), kind_(kind) {
  setObjectName(QString::number(templateId));
  setWindowTitle(Utf8(title));
  body_ = new QVBoxLayout(this);
  grid_ = new QGridLayout;
  body_->addLayout(grid_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::number(kIdOk));
  // Making OK the default button means Enter in any text field presses it.
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QString::number(kIdCancel));
  // Both buttons go through this class's accept and reject, so OK runs Store and the validation
  // before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &CLineDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CLineDlg::reject);
  body_->addWidget(buttons);
}

// Null when the engine edits no line or a line of another kind. This keeps Show and Store from
// casting a line of the wrong type.
CCodeLine* CLineDlg::EditedLine() const {
  CCodeLine* line = Engine().editedLine;
  return line && line->kind == kind_ ? line : nullptr;
}

void CLineDlg::ShowEditedLine() {
  // The dialog selects the focused field's text when it opens.
  if (firstEdit_) firstEdit_->setFocus();
  // A new line keeps the defaults that the subclass constructor gave the controls.
  if (Engine().editingNewLine) return;
  if (CCodeLine* line = EditedLine()) Show(*line);
}

void CLineDlg::accept() {
  CCodeLine* line = EditedLine();
  // With no matching line there is nothing to write, so OK closes the dialog as Cancel would.
  if (!line) return QDialog::reject();
  CFieldReader reader;
  Store(reader, *line);
  // On a refusal, the reader's message is shown and the dialog stays open with the user's input.
  // Store has not written to the line.
  if (reader.Failed()) {
    Engine().UiServices().ShowMessage(reader.Message());
    return;
  }
  QDialog::accept();
}

QComboBox* CLineDlg::AddCombo(int id, std::initializer_list<const char*> entries) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(QString::number(id));
  for (const char* entry : entries) combo->addItem(Utf8(entry));
  combo->setCurrentIndex(0);
  return combo;
}

CCp932LineEdit* CLineDlg::AddEdit(int id, size_t maxBytes) {
  auto* edit = new CCp932LineEdit(maxBytes, this);
  edit->setObjectName(QString::number(id));
  // Only the first edit made is remembered; ShowEditedLine gives it the focus.
  if (!firstEdit_) firstEdit_ = edit;
  return edit;
}

QGroupBox* CLineDlg::AddGroup(const char* title, QLayout* content) {
  auto* group = new QGroupBox(Utf8(title), this);
  group->setLayout(content);
  // Inserting before the last item, the button box, keeps the groups in the order they were added,
  // below the grid and above the buttons.
  body_->insertWidget(body_->count() - 1, group);
  return group;
}

void CLineDlg::AddRow(const char* label, QWidget* field, QWidget* second) {
  // Each call takes the grid's current row count as its row, so rows stack in the order they are
  // added.
  const int row = grid_->rowCount();
  grid_->addWidget(new QLabel(Utf8(label), this), row, 0);
  if (!second) {
    // A lone field spans columns 1 and 2.
    grid_->addWidget(field, row, 1, 1, 2);
    return;
  }
  grid_->addWidget(field, row, 1);
  grid_->addWidget(second, row, 2);
}

void CLineDlg::AddField(QWidget* field) {
  // Spans all three columns, the label column included.
  grid_->addWidget(field, grid_->rowCount(), 0, 1, 3);
}

CAddressField CLineDlg::AddAddress(int kindsId, int valueId) {
  // Entry 1 is 変数, the index CAddressField::InVar tests.
  QComboBox* kinds = AddCombo(kindsId, {"実数(16進)", "変数"});
  CCp932LineEdit* value = AddEdit(valueId);
  AddRow("アドレス", kinds, value);
  return CAddressField(kinds, value);
}

void CLineDlg::AddWidthAndSign(int widthId, int signId) {
  // The entry index is the stored value. For width, 0 is 8bit, 1 is 16bit and 2 is 32bit; for
  // sign, 0 is unsigned and 1 is signed.
  width_ = AddCombo(widthId, {"8bit", "16bit", "32bit"});
  sign_ = AddCombo(signId, {"符号無し", "符号付き"});
  AddRow("ビット数:", width_);
  AddRow("符号:", sign_);
}

void CLineDlg::ShowWidthAndSign(uint8_t width, uint8_t isSigned) {
  SelectEntry(width_, width);
  SelectEntry(sign_, isSigned);
}

uint8_t CLineDlg::Width() const {
  return static_cast<uint8_t>(width_->currentIndex());
}
uint8_t CLineDlg::Sign() const {
  return static_cast<uint8_t>(sign_->currentIndex());
}

COperandField CLineDlg::AddOperand(int kindsId, int valueId, uint8_t firstKind, QGridLayout* into,
                                   int row) {
  auto* kinds = new QComboBox(this);
  kinds->setObjectName(QString::number(kindsId));
  // List index i stands for kind firstKind + i. For example, with firstKind 2, index 1 stands for
  // kind 3.
  for (int kind = firstKind; kind <= VariableAddress; ++kind)
    kinds->addItem(Utf8(kOperandEntries[kind]));
  CCp932LineEdit* value = AddEdit(valueId);
  into->addWidget(kinds, row, 0);
  into->addWidget(value, row, 1);
  return COperandField(kinds, value, firstKind);
}

COperandField::COperandField(QComboBox* kinds, CCp932LineEdit* value, uint8_t firstKind)
    : kinds_(kinds), value_(value), firstKind_(firstKind) {}

void COperandField::Show(uint8_t kind, int32_t value) {
  // Subtracting firstKind turns the kind into a list index. A kind below firstKind gives a
  // negative int, so SelectEntry shows entry 0.
  SelectEntry(kinds_, kind - firstKind_);
  // Formats by Kind(), the kind now shown, so the text matches the list even when entry 0 replaced
  // an unknown kind.
  value_->setText(QString::fromStdString(FormatOperand(Kind(), value)));
}

uint8_t COperandField::Kind() const {
  return static_cast<uint8_t>(firstKind_ + kinds_->currentIndex());
}

int32_t COperandField::Read(CFieldReader& reader) const {
  return reader.Operand(Kind(), value_->text().toStdString());
}

CAddressField::CAddressField(QComboBox* kinds, CCp932LineEdit* value)
    : kinds_(kinds), value_(value) {}

void CAddressField::Show(uint8_t inVar, int32_t addr) {
  SelectEntry(kinds_, inVar ? 1 : 0);
  value_->setText(QString::fromStdString(inVar ? FormatDecimal(addr) : FormatHex(addr)));
}

uint8_t CAddressField::InVar() const {
  return kinds_->currentIndex() == 1 ? 1 : 0;
}

int32_t CAddressField::Read(CFieldReader& reader) const {
  const std::string text = value_->text().toStdString();
  // A variable is checked against the short variable range. A literal is parsed as hexadecimal,
  // the form Show writes with FormatHex.
  return InVar() ? reader.Variable(text, kMsgVariableRangeShort) : reader.Hex(text);
}

QFont FixedPitchFont() {
  return QFont(QStringLiteral("IPAGothic"), 9);
}

bool HasLineDlg(uint8_t kind) {
  return kind != kEndLine && kind != kReturnLine && kind <= kConditionLine;
}

std::unique_ptr<CLineDlg> CreateLineDlg(uint8_t kind, QWidget* parent) {
  // Each subclass constructor has already shown the edited line. Kinds without a case get null.
  switch (kind) {
    case kAssignLine:
      return std::make_unique<CAssignDlg>(parent);
    case kConditionLine:
      return std::make_unique<CConditionDlg>(parent);
    case kLabelLine:
      return std::make_unique<CLabelDlg>(parent);
    case kJumpLine:
      return std::make_unique<CJumpDlg>(parent);
    case kKeyCheckLine:
      return std::make_unique<CKeyCheckDlg>(parent);
    case kMessageLine:
      return std::make_unique<CMessageDlg>(parent);
    case kSaveLine:
      return std::make_unique<CSaveDlg>(parent);
    case kLoadLine:
      return std::make_unique<CLoadDlg>(parent);
    case kFormulaLine:
      return std::make_unique<CFormulaDlg>(parent);
    default:
      return nullptr;
  }
}
