// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/code_edit_dlg.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/ui/line_dlg.h"
#include "engine/code_engine.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui/font_scale.h"
#include "platform/ui_services.h"

namespace {

// Builds the code edit dialog's menus and hand-placed widgets, and routes every menu item,
// shortcut, Enter and double click through RunCommand to CCodeEditModel. After each model call it
// inserts, removes or re-texts the same rows in the QTreeWidget, so tree rows and model lines keep
// the same indices. It then selects the row the model returns. A line dialog finds its line
// through the engine's editedLine and editingNewLine, which are set just before exec and cleared
// after it. On OK the model's Accept decides; a refusal keeps the dialog open and marks the
// offending row.
struct MenuItem {
  int command;  // 0: a separator
  const char* text;
};

// Pop-up "追加(&A)"; the line kind each item adds is in kAddKinds.
const MenuItem kAddItems[] = {
    {CCodeEditDlg::kCmdAddAssign, "代入式(&D)\tCtrl+D"},
    {CCodeEditDlg::kCmdAddCondition, "条件式(&I)\tCtrl+I"},
    {CCodeEditDlg::kCmdAddLabel, "ラベル(&B)\tCtrl+B"},
    {CCodeEditDlg::kCmdAddJump, "ジャンプ(&J)\tCtrl+J"},
    {CCodeEditDlg::kCmdAddReturn, "リターン(&R)\tCtrl+R"},
    {CCodeEditDlg::kCmdAddSave, "データセーブ(&S)\tCtrl+S"},
    {CCodeEditDlg::kCmdAddLoad, "データロード(&L)\tCtrl+L"},
    {CCodeEditDlg::kCmdAddKeyCheck, "キーチェック(&K)\tCtrl+K"},
    {CCodeEditDlg::kCmdAddMessage, "メッセージ表示(&M)\tCtrl+M"},
    {CCodeEditDlg::kCmdAddEnd, "コード終了(&E)\tCtrl+E"},
    {0, nullptr},
    {CCodeEditDlg::kCmdAddFormula, "手入力演算(&H)\tCtrl+H"},
};

// Pop-up "編集(&E)".
const MenuItem kEditItems[] = {
    {CCodeEditDlg::kCmdEditLine, "変更(&E)"},
    {0, nullptr},
    {CCodeEditDlg::kCmdCut, "切り取り(&X)\tCtrl+X"},
    {CCodeEditDlg::kCmdCopy, "コピー(&C)\tCtrl+C"},
    {CCodeEditDlg::kCmdPaste, "貼り付け(&P)\tCtrl+V"},
    {CCodeEditDlg::kCmdDelete, "削除(&R)\tDelete"},
    {0, nullptr},
    {CCodeEditDlg::kCmdMoveUp, "上に移動(U)\tCtrl+Up"},
    {CCodeEditDlg::kCmdMoveDown, "下に移動(&D)\tCtrl+Down"},
    {CCodeEditDlg::kCmdIndent, "インデント(&I)\tCtrl+Right"},
    {CCodeEditDlg::kCmdUnindent, "逆インデント(&G)\tCtrl+Left"},
};

// Pairs each add command with the line kind it creates; RunCommand looks here before anything
// else.
struct AddKind {
  int command;
  uint8_t kind;
};
const AddKind kAddKinds[] = {
    {CCodeEditDlg::kCmdAddAssign, kAssignLine},   {CCodeEditDlg::kCmdAddCondition, kConditionLine},
    {CCodeEditDlg::kCmdAddLabel, kLabelLine},     {CCodeEditDlg::kCmdAddJump, kJumpLine},
    {CCodeEditDlg::kCmdAddReturn, kReturnLine},   {CCodeEditDlg::kCmdAddSave, kSaveLine},
    {CCodeEditDlg::kCmdAddLoad, kLoadLine},       {CCodeEditDlg::kCmdAddKeyCheck, kKeyCheckLine},
    {CCodeEditDlg::kCmdAddMessage, kMessageLine}, {CCodeEditDlg::kCmdAddEnd, kEndLine},
    {CCodeEditDlg::kCmdAddFormula, kFormulaLine},
};

// The key a menu item shows after its tab, which runs it.
QKeySequence ShownKey(const char* itemText) {
  // The text after the tab, such as "Ctrl+D", is parsed by QKeySequence; an item without a tab
  // gets no key.
  const char* tab = std::strchr(itemText, '\t');
  return tab ? QKeySequence(QString::fromLatin1(tab + 1)) : QKeySequence();
}

// Positions in "編集(&E)" that need a selected row.
constexpr int kSelectionItems[] = {0, 2, 3, 5, 7, 8, 9, 10};
// QMenu::actions counts separators too, so these positions follow kEditItems entry for entry, and
// inserting an item there shifts them.
constexpr int kPasteItem = 4;

// Designed pixel sizes; ScaledSize and SetScaledColumnWidth scale them to the font.
constexpr int kDialogSize = 480;
constexpr int kColumnWidth = 300;

QString Utf8(const std::string& text) {
  return QString::fromStdString(text);
}
// Row texts and names are CP932 bytes and reach Qt through UTF-8.
QString Cp932Text(const std::string& cp932) {
  return Utf8(Cp932ToUtf8(cp932));
}

QString ObjectName(int id) {
  return QString::number(id);
}

}  // namespace

// Any index outside the list, not only -1, makes a new code, and the model then starts from an
// empty code.
CCodeEditDlg::CCodeEditDlg(int codeIndex, QWidget* parent)
    : QDialog(parent),
      isNew_(codeIndex < 0 || codeIndex >= static_cast<int>(Engine().codes.size())),
      codeIndex_(codeIndex),
      model_(isNew_ ? nullptr : Engine().codes[codeIndex].get(), Engine().lineClipboard) {
  setObjectName(ObjectName(kTemplateId));
  setWindowTitle(QStringLiteral("コード"));
  setSizeGripEnabled(true);
  BuildMenu();
  BuildControls();
  // A new code's name field stays empty.
  if (!isNew_) nameEdit_->SetBytes(model_.Code().name);
  // Any activation other than kActivationTimer shows as the first item, "手動".
  activationCombo_->setCurrentIndex(model_.Code().activation == kActivationTimer ? 1 : 0);
  FillRows();
  resize(ScaledSize(*this, kDialogSize, kDialogSize));
}

CCodeEditDlg::~CCodeEditDlg() = default;

void CCodeEditDlg::BuildMenu() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(ObjectName(kMenuId));
  addMenu_ = menuBar_->addMenu(QStringLiteral("追加(&A)"));
  editMenu_ = menuBar_->addMenu(QStringLiteral("編集(&E)"));
  // Each table entry with command 0 becomes a separator, and every other entry becomes an action
  // named by its command id.
  auto fill = [this](QMenu* menu, const auto& items) {
    for (const MenuItem& item : items) {
      if (item.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(Utf8(item.text));
      action->setObjectName(ObjectName(item.command));
      // Wherever the focus is in the dialog.
      action->setShortcut(ShownKey(item.text));
      int command = item.command;
      connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
  };
  fill(addMenu_, kAddItems);
  fill(editMenu_, kEditItems);
  // Grays the selection items and Paste just before the menu opens, from the menu bar or the
  // context menu.
  connect(editMenu_, &QMenu::aboutToShow, this, &CCodeEditDlg::UpdateEditMenu);
  // The graying shows only in the open menu: the keys always reach their
  // commands, each of which checks for itself whether it can act.
  connect(editMenu_, &QMenu::aboutToHide, this, [this] {
    for (QAction* item : editMenu_->actions()) item->setEnabled(true);
  });
}

void CCodeEditDlg::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar_);
  client_ = new QWidget(this);
  layout->addWidget(client_);
  // The children are placed by hand, so each resize of client_ runs LayOut through eventFilter.
  client_->installEventFilter(this);

  separator_ = new QFrame(client_);
  separator_->setObjectName(ObjectName(kIdSeparator));
  separator_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  separator_->setLineWidth(1);

  nameLabel_ = new QLabel(QStringLiteral("コード名:"), client_);
  nameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  nameEdit_ = new CCp932LineEdit(kMaxNameBytes, client_);
  nameEdit_->setObjectName(ObjectName(kIdName));
  // Filtered for ShortcutOverride, so the add menu's keys work while the name has focus.
  nameEdit_->installEventFilter(this);

  activationLabel_ = new QLabel(QStringLiteral("起動条件:"), client_);
  activationLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  activationCombo_ = new QComboBox(client_);
  activationCombo_->setObjectName(ObjectName(kIdActivation));
  activationCombo_->addItems({QStringLiteral("手動"), QStringLiteral("タイマー")});
  nameLabel_->setBuddy(nameEdit_);
  activationLabel_->setBuddy(activationCombo_);

  lineList_ = new QTreeWidget(client_);
  lineList_->setObjectName(ObjectName(kIdLineList));
  lineList_->setColumnCount(1);
  lineList_->setHeaderLabels({QStringLiteral("コード")});
  lineList_->setRootIsDecorated(false);
  lineList_->setUniformRowHeights(true);
  // Several rows can be selected; SelectedRows hands them to the model in ascending order.
  lineList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lineList_->setFont(FixedPitchFont());
  lineList_->header()->setStretchLastSection(false);
  SetScaledColumnWidth(*lineList_->header(), 0, kColumnWidth);
  // The context menu is the same edit menu, so it gets the same enabling from aboutToShow.
  lineList_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list's key presses go to HandleListKey first.
  lineList_->installEventFilter(this);
  connect(lineList_, &QTreeWidget::itemDoubleClicked, this, [this] { EditLine(); });
  connect(lineList_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { editMenu_->exec(lineList_->viewport()->mapToGlobal(at)); });

  okButton_ = new QPushButton(QStringLiteral("OK"), client_);
  okButton_->setObjectName(ObjectName(kIdOk));
  cancelButton_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), client_);
  cancelButton_->setObjectName(ObjectName(kIdCancel));
  // Enter presses OK, except in the line list, whose key filter takes it
  // to edit the selected line.
  okButton_->setDefault(true);
  // Without this, focusing Cancel would make it the default button, and Enter would press it
  // instead of OK.
  cancelButton_->setAutoDefault(false);
  connect(okButton_, &QPushButton::clicked, this, &CCodeEditDlg::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &CCodeEditDlg::reject);
}

// The designed places, scaled to the font as a whole, so that the labels
// and buttons keep room for their texts.
void CCodeEditDlg::LayOut() {
  // Turns a designed pixel distance into one scaled to the dialog's font.
  const auto px = [this](int pixels) { return ScaledPixels(*this, pixels); };
  const int w = client_->width();
  const int h = client_->height();
  separator_->setGeometry(px(6), 0, w - px(12), 2);
  nameLabel_->setGeometry(px(4), px(10), px(64), px(20));
  activationLabel_->setGeometry(px(4), px(34), px(64), px(20));
  nameEdit_->setGeometry(px(72), px(10), w - px(80), px(20));
  activationCombo_->setGeometry(px(72), px(34), w - px(80), px(20));
  // Unscaled, the list runs from 60 to h-32, and the buttons fill h-28 to h-4 below it.
  lineList_->setGeometry(px(10), px(60), w - px(20), h - px(92));
  lineList_->setColumnWidth(0, w - px(28));
  okButton_->setGeometry(px(4), h - px(28), px(88), px(24));
  cancelButton_->setGeometry(px(96), h - px(28), px(88), px(24));
}

bool CCodeEditDlg::eventFilter(QObject* watched, QEvent* event) {
  // No return here: a resize still goes on to the base filter.
  if (watched == client_ && event->type() == QEvent::Resize) LayOut();
  if (watched == lineList_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // True keeps the key from the list; false lets the list handle it as usual.
    return HandleListKey(key->key(), key->modifiers());
  }
  // The name field would take some of the keys that add a line (Ctrl+D
  // deletes a character, Ctrl+E goes to the end, ...) for itself; it keeps
  // those of the edit menu, which edit its text.
  if (watched == nameEdit_ && event->type() == QEvent::ShortcutOverride) {
    // True filters the override, so the name field does not claim the key and the add item's
    // shortcut runs; other keys stay with the field.
    return AddsALine(*static_cast<QKeyEvent*>(event));
  }
  return QDialog::eventFilter(watched, event);
}

bool CCodeEditDlg::AddsALine(const QKeyEvent& key) const {
  // Compared with each add item's shortcut, the same keys ShownKey gave them.
  const QKeySequence pressed(key.keyCombination());
  const QList<QAction*> items = addMenu_->actions();
  return std::any_of(items.begin(), items.end(),
                     [&](const QAction* item) { return item->shortcut() == pressed; });
}

// The menus' keys reach the list as shortcuts; the list handles Enter and
// keeps Ctrl+A, with which it would select every row.
bool CCodeEditDlg::HandleListKey(int key, Qt::KeyboardModifiers modifiers) {
  // Of the Ctrl chords, only Ctrl+A is kept from the list; every other one reaches it as usual.
  if (modifiers.testFlag(Qt::ControlModifier)) return key == Qt::Key_A;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter edits the first selected row, as a double click does.
    RunCommand(kCmdEditLine);
    return true;
  }
  return false;
}

void CCodeEditDlg::RunCommand(int command) {
  // Add commands work without a selection, so they are matched before the rows are read.
  for (const AddKind& add : kAddKinds) {
    if (add.command == command) return AddLine(add.kind);
  }
  // Ascending, as the model's operations require.
  const std::vector<int> selected = SelectedRows();
  switch (command) {
    case kCmdEditLine:
      return EditLine();
    case kCmdCopy:
      // Copy changes no line, so no row needs redrawing.
      model_.Copy(selected);
      return;
    case kCmdCut:
      return DeleteRows(selected, true);
    case kCmdDelete:
      return DeleteRows(selected, false);
    case kCmdPaste:
      return Paste(selected);
    case kCmdMoveUp:
      // MoveRow does nothing when the model returns kNoRow.
      return MoveRow(selected, model_.MoveUp(selected));
    case kCmdMoveDown:
      return MoveRow(selected, model_.MoveDown(selected));
    case kCmdIndent:
      model_.Indent(selected);
      // Only the selected rows' texts change.
      return RefreshRows(selected);
    case kCmdUnindent:
      model_.Unindent(selected);
      return RefreshRows(selected);
    default:
      return;
  }
}

void CCodeEditDlg::AddLine(uint8_t kind) {
  const std::vector<int> selected = SelectedRows();
  // Taken before the line dialog runs, and set on the line after it, so the dialog cannot change
  // the indent.
  const uint8_t indent = model_.IndentForNewLine(selected);
  CCodeEngine& engine = Engine();
  // Tells the line dialog it is filling a fresh line rather than changing one.
  engine.editingNewLine = true;
  std::unique_ptr<CCodeLine> line = CreateLine(kind);
  // A kind without a dialog is inserted just as CreateLine made it.
  if (HasLineDlg(kind)) {
    engine.editedLine = line.get();
    const bool accepted = CreateLineDlg(kind, this)->exec() == QDialog::Accepted;
    engine.editedLine = nullptr;
    // On Cancel the unique_ptr frees the unused line.
    if (!accepted) return;
  }
  line->indent = indent;
  // Only the old first row is deselected; the new row goes in front of it, and any other selected
  // rows stay selected alongside the new one.
  if (!selected.empty()) SetRowSelected(selected.front(), false);
  // Before the first selected row, or at the end; the tree item goes in at the same index.
  const int row = model_.InsertLine(std::move(line), selected);
  lineList_->insertTopLevelItem(row, NewRow(row));
  SelectRow(row);
  lineList_->setFocus();
}

void CCodeEditDlg::EditLine() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  const int row = selected.front();
  CCodeLine& line = model_.Line(row);
  if (!HasLineDlg(line.kind)) return;
  CCodeEngine& engine = Engine();
  engine.editingNewLine = false;
  engine.editedLine = &line;
  // Kept and restored after the dialog, so editing a line never changes its indent.
  const uint8_t indent = line.indent;
  const bool accepted = CreateLineDlg(line.kind, this)->exec() == QDialog::Accepted;
  engine.editedLine = nullptr;
  if (!accepted) return;
  line.indent = indent;
  RefreshRows({row});
}

void CCodeEditDlg::DeleteRows(const std::vector<int>& selected, bool copyFirst) {
  if (selected.empty()) return;
  // Cut also puts the lines on the clipboard; either way the model returns the row to select next.
  const int next = copyFirst ? model_.Cut(selected) : model_.Delete(selected);
  // From the highest row down, so each removal leaves the lower rows' indices intact; for {2, 5},
  // row 5 goes first, then row 2.
  for (auto row = selected.rbegin(); row != selected.rend(); ++row)
    delete lineList_->takeTopLevelItem(*row);
  // SelectRow ignores kNoRow and rows past the end.
  SelectRow(next);
}

void CCodeEditDlg::Paste(const std::vector<int>& selected) {
  // The insertion point: the first selected row, or the end when nothing is selected.
  const int first = selected.empty() ? model_.LineCount() : selected.front();
  // The count before pasting gives the number of new rows; 10 lines with 3 pasted at row 4 add
  // items at rows 4, 5 and 6.
  const int oldCount = model_.LineCount();
  // Deselected for the same reason as in AddLine.
  if (!selected.empty()) SetRowSelected(first, false);
  const int next = model_.Paste(selected);
  for (int row = first; row < first + model_.LineCount() - oldCount; ++row)
    lineList_->insertTopLevelItem(row, NewRow(row));
  SelectRow(next);
}

void CCodeEditDlg::MoveRow(const std::vector<int>& selected, int newRow) {
  if (newRow == kNoRow) return;
  const int oldRow = selected.front();
  // The tree items stay where they are and only their texts change, so redrawing both rows shows
  // the move.
  RefreshRows({oldRow, newRow});
  SetRowSelected(oldRow, false);
  SelectRow(newRow);
}

QTreeWidgetItem* CCodeEditDlg::NewRow(int row) const {
  auto* item = new QTreeWidgetItem;
  item->setText(0, Cp932Text(model_.RowText(row)));
  return item;
}

void CCodeEditDlg::FillRows() {
  lineList_->clear();
  // One item per line, in model order, so row indices match from the start.
  for (int row = 0; row < model_.LineCount(); ++row) lineList_->addTopLevelItem(NewRow(row));
}

void CCodeEditDlg::RefreshRows(const std::vector<int>& rows) {
  // Each row must already exist in the tree.
  for (int row : rows) lineList_->topLevelItem(row)->setText(0, Cp932Text(model_.RowText(row)));
}

std::vector<int> CCodeEditDlg::SelectedRows() const {
  std::vector<int> rows;
  // selectedRows() gives the rows in selection order, hence the sort.
  for (const QModelIndex& index : lineList_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CCodeEditDlg::SetRowSelected(int row, bool selected) {
  lineList_->topLevelItem(row)->setSelected(selected);
}

// Selects and focuses the row and scrolls it into view; other rows keep
// their selection.
void CCodeEditDlg::SelectRow(int row) {
  if (row == kNoRow || row >= model_.LineCount()) return;
  QTreeWidgetItem* item = lineList_->topLevelItem(row);
  // Select adds this row to the selection without clearing the others, and makes it the current
  // row.
  lineList_->selectionModel()->setCurrentIndex(lineList_->indexFromItem(item),
                                               QItemSelectionModel::Select);
  lineList_->scrollToItem(item);
}

void CCodeEditDlg::UpdateEditMenu() {
  const QList<QAction*> actions = editMenu_->actions();
  const bool anySelected = !SelectedRows().empty();
  // Enabled only while a row is selected; the commands still check this themselves.
  for (int position : kSelectionItems) actions[position]->setEnabled(anySelected);
  // Paste depends on the engine's shared clipboard, not on the selection.
  actions[kPasteItem]->setEnabled(!Engine().lineClipboard.lines.empty());
}

void CCodeEditDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The last error is shown once per dialog, not each time it is shown again.
  if (lastErrorShown_) return;
  lastErrorShown_ = true;
  // Deferred to the event loop, so the message appears only after the dialog is on screen.
  if (model_.Code().lastError != 0) QTimer::singleShot(0, this, &CCodeEditDlg::ShowLastError);
}

void CCodeEditDlg::ShowLastError() {
  std::string error;
  // Fills error with CP932 text, converted for the message below.
  CCodeEngine::GetErrorText(error, model_.Code().lastError);
  char lineNumber[32];
  std::snprintf(lineNumber, sizeof lineNumber, "行番号:%d", model_.Code().errorLine);
  Engine().UiServices().ShowMessage(Cp932ToUtf8(error) + "\n" + lineNumber);
  const int row = model_.Code().errorLine;
  // The line number is reported even when out of range; only a row that exists is selected.
  if (row < 0 || row >= model_.LineCount()) return;
  SelectRow(row);
  lineList_->setFocus();
}

void CCodeEditDlg::accept() {
  CFieldReader reader;
  // A name that does not fit kNameBufferSize fails the reader, and its message is shown while the
  // dialog stays open.
  const std::string name = nameEdit_->Bytes(reader, kNameBufferSize);
  if (reader.Failed()) {
    Engine().UiServices().ShowMessage(reader.Message());
    return;
  }
  CCodeEngine& engine = Engine();
  auto refusal =
      model_.Accept(name, activationCombo_->currentIndex(), engine.codes, isNew_ ? -1 : codeIndex_);
  if (refusal) {
    engine.UiServices().ShowMessage(refusal->message);
    if (refusal->row != kNoRow) {
      // Added to the current selection and scrolled into view, so the user sees the offending
      // jump.
      SetRowSelected(refusal->row, true);
      lineList_->scrollToItem(lineList_->topLevelItem(refusal->row));
    }
    return;
  }
  // Reached only once Accept has put the code into the engine's list.
  QDialog::accept();
}
