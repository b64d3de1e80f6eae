#include "memedit/ui/jump_log_view.h"

#include "memedit/mem_edit_state.h"
#include "platform/text_codec.h"
#include "search/ui/value_input_dlg.h"

CJumpLogView::CJumpLogView(CMemEditState& state, QWidget* parent)
    : CListPane(parent), state_(state) {
  SetColumns({{"アドレス", 80}, {"ジャンプの種類", 180}, {"ステータス", 80}});
}

void CJumpLogView::OnMemEditRefresh() {
  clear();
  for (const JumpLogEntry& entry : state_.jumpLog) {
    AppendRow({QString::asprintf("%08X", entry.address),
               QString::fromStdString(JumpKindText(entry.kind)),
               QString::fromStdString(JumpStatusText(entry.status))});
  }
}

std::optional<uint32_t> CJumpLogView::AddressOf(int row) const {
  if (row < 0 || row >= static_cast<int>(state_.jumpLog.size())) return std::nullopt;
  return state_.jumpLog[static_cast<size_t>(row)].address;
}

bool CJumpLogView::MoveEntry(int row, bool up) {
  const auto index = static_cast<size_t>(row);
  return up ? state_.MoveJumpLogEntryUp(index) : state_.MoveJumpLogEntryDown(index);
}

bool CJumpLogView::DeleteEntry(int row) {
  return state_.DeleteJumpLogEntry(static_cast<size_t>(row));
}

// An entry has no name: the new text stands in the kind column until the
// list is rebuilt.
void CJumpLogView::OnName(int row) {
  CValueInputDlg dialog(CValueInputDlg::kString, this);
  dialog.SetTitle("名前");
  if (row >= 0) dialog.SetText(Cp932(topLevelItem(row)->text(kColumnKind).toStdString()));
  if (dialog.exec() != QDialog::Accepted || row < 0) return;
  topLevelItem(row)->setText(kColumnKind, QString::fromStdString(Cp932ToUtf8(dialog.Text())));
}
