// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/jump_log_view.h"

#include "memedit/mem_edit_state.h"
#include "platform/text_codec.h"
#include "search/ui/value_input_dlg.h"

CJumpLogView::CJumpLogView(CMemEditState& state, QWidget* parent)
    : CListPane(parent), state_(state) {
  SetColumns({{"アドレス", 80}, {"ジャンプの種類", 180}, {"ステータス", 80}});
}

void CJumpLogView::OnMemEditRefresh() {
  // Names are keyed by row, and a rebuild can change which entry a row holds, so the names are
  // dropped before the rows are reset.
  namedKinds_.clear();
  RowsReset();
}

int CJumpLogView::EntryCount() const {
  return static_cast<int>(state_.jumpLog.size());
}

QString CJumpLogView::CellText(int row, int column) const {
  // row is taken to be in range, because the model asks only for rows below EntryCount().
  const JumpLogEntry& entry = state_.jumpLog[static_cast<size_t>(row)];
  switch (column) {
    case kColumnAddress:
      return QString::fromStdString(AddressText(entry.address));
    case kColumnKind: {
      // A name given by OnName replaces only the kind text; the address and status columns always
      // come from the entry.
      const auto named = namedKinds_.find(row);
      return named != namedKinds_.end() ? named->second
                                        : QString::fromStdString(JumpKindText(entry.kind));
    }
    default:
      return QString::fromStdString(JumpStatusText(entry.status));
  }
}

std::optional<TargetAddress> CJumpLogView::AddressOf(int row) const {
  // Rows out of range give no address, including -1, which stands for no selection.
  if (row < 0 || row >= static_cast<int>(state_.jumpLog.size())) return std::nullopt;
  return state_.jumpLog[static_cast<size_t>(row)].address;
}

// A text the name command gave a row moves with its entry.
bool CJumpLogView::MoveEntry(int row, bool up) {
  const auto index = static_cast<size_t>(row);
  // The state does the exchange. When it refuses (the first row moved up, the last moved down),
  // the names stay where they were.
  if (!(up ? state_.MoveJumpLogEntryUp(index) : state_.MoveJumpLogEntryDown(index))) return false;
  const int neighbour = up ? row - 1 : row + 1;
  // Both names are taken out before either goes back in, so the new keys cannot collide. For
  // example, moving row 3 up with names on rows 3 and 2 gives row 2 the old name of row 3, and row
  // 3 the old name of row 2.
  auto named = namedKinds_.extract(row);
  auto neighbourNamed = namedKinds_.extract(neighbour);
  if (named) {
    named.key() = neighbour;
    namedKinds_.insert(std::move(named));
  }
  if (neighbourNamed) {
    neighbourNamed.key() = row;
    namedKinds_.insert(std::move(neighbourNamed));
  }
  return true;
}

bool CJumpLogView::DeleteEntry(int row) {
  return state_.DeleteJumpLogEntry(static_cast<size_t>(row));
}

// An entry has no name: the new text stands in the kind column until the
// list is rebuilt.
void CJumpLogView::OnName(int row) {
  CValueInputDlg dialog(CValueInputDlg::kString, this);
  dialog.SetTitle("名前");
  // The dialog works in CP932 bytes, so the shown UTF-8 text is converted first; with no row
  // selected the dialog opens empty.
  if (row >= 0) dialog.SetText(Cp932(CellText(row, kColumnKind).toStdString()));
  // The dialog opens even with no row selected, but its text is then dropped.
  if (dialog.exec() != QDialog::Accepted || row < 0) return;
  // The typed CP932 text is converted back to UTF-8 for display only; the jump log in the state is
  // not changed.
  namedKinds_[row] = QString::fromStdString(Cp932ToUtf8(dialog.Text()));
  RowsChanged(row, row);
}
