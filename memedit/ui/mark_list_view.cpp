// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/mark_list_view.h"

#include "memedit/mem_edit_state.h"
#include "platform/field_reader.h"
#include "platform/text_codec.h"
#include "platform/ui/cp932_line_edit.h"
#include "platform/ui_services.h"
#include "search/ui/value_input_dlg.h"

CMarkListView::CMarkListView(CMemEditState& state, CUiServices& ui, QWidget* parent)
    : CListPane(parent), state_(state), ui_(ui) {
  SetColumns({{"アドレス", 80}, {"名前", 180}});
  // Only the name column can be edited in place.
  SetColumnEditable(kColumnName, true);
}

void CMarkListView::OnMemEditRefresh() {
  // The rows are rebuilt from the state, and no per-row state is kept here.
  RowsReset();
}

int CMarkListView::EntryCount() const {
  return static_cast<int>(state_.marks.size());
}

QString CMarkListView::CellText(int row, int column) const {
  const MarkEntry& mark = state_.marks[static_cast<size_t>(row)];
  if (column == kColumnAddress) return QString::fromStdString(AddressText(mark.address));
  // Names are stored as CP932 bytes and shown as UTF-8.
  return QString::fromStdString(Cp932ToUtf8(mark.name));
}

std::optional<TargetAddress> CMarkListView::AddressOf(int row) const {
  if (row < 0 || row >= static_cast<int>(state_.marks.size())) return std::nullopt;
  return state_.marks[static_cast<size_t>(row)].address;
}

bool CMarkListView::MoveEntry(int row, bool up) {
  const auto index = static_cast<size_t>(row);
  // The state does the move and returns false at either end of the list.
  return up ? state_.MoveMarkUp(index) : state_.MoveMarkDown(index);
}

bool CMarkListView::DeleteEntry(int row) {
  return state_.DeleteMark(static_cast<size_t>(row));
}

void CMarkListView::OnName(int row) {
  CValueInputDlg dialog(CValueInputDlg::kString, this);
  dialog.SetTitle("名前");
  // The dialog gets the stored bytes as they are; with no row selected it opens empty.
  if (AddressOf(row)) dialog.SetText(state_.marks[static_cast<size_t>(row)].name);
  // AddressOf is asked again after the modal dialog, so a row that is out of range by then is not
  // renamed.
  if (dialog.exec() == QDialog::Accepted && AddressOf(row)) TakeName(row, dialog.Text());
}

void CMarkListView::OnBeginCellEdit(int row, int column, QLineEdit& editor) {
  if (column == kColumnName && AddressOf(row)) {
    // The mark's own bytes, so that an unedited name comes back unchanged.
    static_cast<CCp932LineEdit&>(editor).SetBytes(state_.marks[static_cast<size_t>(row)].name);
  } else {
    CListEditView::OnBeginCellEdit(row, column, editor);
  }
}

void CMarkListView::OnEndCellEdit(int row, int column, QLineEdit& editor) {
  // Only the name column's edits are taken.
  if (column != kColumnName) return;
  CFieldReader reader;
  // The editor's text as CP932 with no length limit; when it cannot be converted, the reader
  // fails, its message is shown and the mark keeps its name.
  const std::string name = static_cast<CCp932LineEdit&>(editor).Bytes(reader, kUnlimitedBufferSize);
  if (reader.Failed()) {
    ui_.ShowMessage(reader.Message());
    return;
  }
  TakeName(row, name);
}

// The row shows the mark's name afterwards, whether it was taken or refused.
void CMarkListView::TakeName(int row, const std::string& name) {
  // A row out of range is ignored.
  if (!AddressOf(row)) return;
  state_.RenameMark(static_cast<size_t>(row), name);
  RowsChanged(row, row);
}
