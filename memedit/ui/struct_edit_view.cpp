// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/struct_edit_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "memedit/mem_edit_state.h"
#include "memedit/struct_value_input.h"
#include "memedit/ui/list_edit_view.h"
#include "memedit/ui/mem_edit_ids.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui_services.h"

namespace {

// Texts in the model and the state are CP932 bytes; they reach Qt through UTF-8.
QString FromCp932(const std::string& text) {
  return QString::fromStdString(Cp932ToUtf8(text));
}

}  // namespace

// The pane's list (id 1200): the rows of the shared state, asked for only
// when shown, with the value column edited in place.
class CStructListView : public CListEditView {
 public:
  explicit CStructListView(CStructEditView& pane) : CListEditView(&pane), pane_(pane) {}

 protected:
  // The row count is read from the shared state every time the list asks for it, so RowsReset and
  // RowsChanged only need to tell the list when to ask again.
  int EntryCount() const override { return static_cast<int>(pane_.state_.structRows.size()); }

  // The type and symbol columns come from the model by row index. The value column comes from the
  // state's row and is empty when the row has no value.
  QString CellText(int row, int column) const override {
    const auto index = static_cast<size_t>(row);
    switch (column) {
      case CStructEditView::kColumnType:
        return FromCp932(pane_.model_.TypeText(index));
      case CStructEditView::kColumnSymbol:
        return FromCp932(pane_.model_.SymbolText(index));
      default: {
        const StructRow& values = pane_.state_.structRows[index];
        return values.hasValue ? FromCp932(values.valueText) : QString();
      }
    }
  }

  // Only the value column of a row that CanEditValue accepts can be edited.
  bool IsCellEditable(int row, int column) const override {
    return column == CStructEditView::kColumnValue && pane_.CanEditValue(row);
  }

  void OnBeginCellEdit(int row, int /*column*/, QLineEdit& editor) override {
    // The value's own bytes, so that an unedited text comes back unchanged.
    static_cast<CCp932LineEdit&>(editor).SetBytes(
        pane_.state_.structRows[static_cast<size_t>(row)].valueText);
  }

  // The editor's text is turned back into CP932 bytes. If that fails, the reader's message is
  // shown and nothing is written.
  void OnEndCellEdit(int row, int /*column*/, QLineEdit& editor) override {
    CFieldReader reader;
    const std::string text =
        static_cast<CCp932LineEdit&>(editor).Bytes(reader, kUnlimitedBufferSize);
    if (reader.Failed()) {
      pane_.ui_.ShowMessage(reader.Message());
      return;
    }
    pane_.EditValue(row, text);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Right expands the current row only while no cell is being edited; during an edit the key
    // goes on to the list's own handling.
    if (event->key() == Qt::Key_Right && EditedColumn() < 0) {
      pane_.Expand(currentIndex().row());
      return;
    }
    CListEditView::keyPressEvent(event);
  }

 private:
  CStructEditView& pane_;
};

// The list is a child filling the pane with no margins. It has three columns of 200 pixels each,
// and only the value column can be edited.
CStructEditView::CStructEditView(CMemEditState& state, CUiServices& ui, QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui), model_(state), list_(new CStructListView(*this)) {
  list_->setObjectName(QString::number(kIdList));
  list_->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  list_->SetColumns({{"型", 200}, {"シンボル名", 200}, {"値", 200}});
  list_->SetColumnEditable(kColumnValue, true);
  connect(list_, &CListEditView::rowActivated, this, &CStructEditView::Activate);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
}

CListEditView* CStructEditView::List() const {
  return list_;
}

void CStructEditView::SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame) {
  hexView_ = hexView;
  frame_ = frame;
}

void CStructEditView::SelectStructure(const std::string& name) {
  model_.Select(name);
  Rebuild();
  // Choosing a structure also refreshes the hex view.
  if (hexView_) hexView_->OnMemEditRefresh();
}

void CStructEditView::RefreshValues() {
  // When the model reports that no refresh happened, the list and the hex view are left alone. The
  // handle's raw pointer is passed even when no process is open.
  if (!model_.RefreshValues(state_.ProcessHandle().get())) return;
  ShowValues();
  if (hexView_) hexView_->OnMemEditRefresh();
}

void CStructEditView::OnMemEditRefresh() {
  Rebuild();
}

void CStructEditView::Rebuild() {
  list_->RowsReset();
}

// Only the texts change, so that a value being edited stays in its editor.
void CStructEditView::ShowValues() {
  // With no rows the call is skipped, since the last index would be -1.
  if (!state_.structRows.empty())
    list_->RowsChanged(0, static_cast<int>(state_.structRows.size()) - 1);
}

void CStructEditView::Activate(int row) {
  if (row < 0 || row >= static_cast<int>(state_.structRows.size())) return;
  // The model turns the row into an address, and the frame is asked to go there.
  const TargetAddress address = model_.Activate(static_cast<size_t>(row));
  if (frame_) frame_->OnMemEditGoto(address, 0);
}

void CStructEditView::Expand(int row) {
  // If the model does not expand the row, the list is left as it is. Otherwise RowsReset loses the
  // selection, so the row is selected again.
  if (row < 0 || !model_.Expand(static_cast<size_t>(row))) return;
  Rebuild();
  list_->SelectRow(row);
}

bool CStructEditView::CanEditValue(int row) const {
  if (row < 0 || row >= static_cast<int>(state_.structRows.size())) return false;
  const StructRow& values = state_.structRows[static_cast<size_t>(row)];
  // Editing needs a row with a value, a type IsEditableStructType accepts and an open process.
  return values.hasValue && IsEditableStructType(values.typeName) && state_.ProcessHandle();
}

bool CStructEditView::EditValue(int row, const std::string& text) {
  if (!CanEditValue(row)) return false;
  const StructRow& values = state_.structRows[static_cast<size_t>(row)];
  // A char or CHAR array is converted as whole text into count bytes; any other type passes 0.
  const bool wholeText = (values.typeName == "char" || values.typeName == "CHAR") && values.isArray;
  std::vector<uint8_t> bytes;
  std::string message;
  if (!StructValueFromText(values.typeName, text, wholeText ? values.count : 0, bytes, message)) {
    ui_.ShowMessage(message);
    return false;
  }
  const TargetAddress address = model_.RowAddress(static_cast<size_t>(row));
  // Without a frame nothing is written and the result is false. Either way the values are read
  // again, so the row shows what memory now holds.
  const bool written = frame_ && frame_->OnMemEditWrite(address, bytes);
  RefreshValues();
  return written;
}

bool CStructEditView::HandlesCommand(int commandId) const {
  // Undo is the only command this pane claims, and whether it is enabled comes from the hex view.
  return commandId == kIdMemEditUndo;
}

bool CStructEditView::IsCommandEnabled(int commandId) const {
  return hexView_ && hexView_->HandlesCommand(commandId) && hexView_->IsCommandEnabled(commandId);
}

// The pane's writes are the hex view's changes: its undo takes them back.
bool CStructEditView::OnCommand(int commandId) {
  if (commandId != kIdMemEditUndo || !hexView_) return false;
  // The hex view's result is ignored, and the values are read again after its undo.
  hexView_->OnCommand(commandId);
  RefreshValues();
  return true;
}
