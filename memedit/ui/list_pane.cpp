// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/list_pane.h"

#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <array>

#include "memedit/ui/mem_edit_ids.h"
#include "memedit/ui/mem_edit_resources.h"

namespace {

// The four commands that HandlesCommand accepts and the context menu lists.
constexpr std::array kListCommands = {kIdMarkName, kIdMarkMoveUp, kIdMarkMoveDown, kIdMarkDelete};

}  // namespace

CListPane::CListPane(QWidget* parent) : CListEditView(parent) {
  connect(this, &CListEditView::rowActivated, this, [this](int row) {
    const std::optional<TargetAddress> address = AddressOf(row);
    // Nothing happens without a frame link or for a row that has no address.
    if (frame_ && address) frame_->OnMemEditGoto(*address, 0);
  });
}

void CListPane::SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame) {
  hexView_ = hexView;
  frame_ = frame;
}

bool CListPane::HandlesCommand(int commandId) const {
  return IsOneOf(kListCommands, commandId);
}

bool CListPane::OnCommand(int commandId) {
  switch (commandId) {
    case kIdMarkName:
      // OnName receives -1 when no row is selected and decides itself what to do then.
      OnName(SelectedRow());
      return true;
    case kIdMarkMoveUp:
      OnMove(true);
      return true;
    case kIdMarkMoveDown:
      OnMove(false);
      return true;
    case kIdMarkDelete:
      OnDelete();
      return true;
    default:
      return false;
  }
}

void CListPane::OnMove(bool up) {
  const int row = SelectedRow();
  // When nothing is selected or the entry cannot move, nothing changes.
  if (row < 0 || !MoveEntry(row, up)) return;
  const int neighbour = up ? row - 1 : row + 1;
  // Only the two exchanged rows are redrawn, and the selection follows the moved entry to its
  // neighbour's place.
  RowsChanged(std::min(row, neighbour), std::max(row, neighbour));
  SelectRow(neighbour);
}

void CListPane::OnDelete() {
  const int row = SelectedRow();
  if (row < 0 || !DeleteEntry(row)) return;
  // The rows are rebuilt because every row after the deleted one shifts up. The same position is
  // then selected, or the new last row; in a now empty list the -1 is ignored by SelectRow.
  OnMemEditRefresh();
  SelectRow(std::min(row, RowCount() - 1));
  // The hex view is refreshed as well.
  if (hexView_) hexView_->OnMemEditRefresh();
}

void CListPane::FillContextMenu(QMenu& menu) {
  AddPaneCommands(menu, *this, kListCommands);
}

void CListPane::keyPressEvent(QKeyEvent* event) {
  // Delete with no modifiers runs the delete command; with modifiers the key goes to the base.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    OnCommand(kIdMarkDelete);
    return;
  }
  CListEditView::keyPressEvent(event);
}
