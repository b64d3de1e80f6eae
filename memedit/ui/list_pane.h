// SPDX-License-Identifier: GPL-3.0-or-later
// What the mark list and the jump log panes share: a list of the shared
// state's entries that answers the name, move up, move down and delete
// commands on its selected row (also from its context menu and the Delete
// key), and sends the hex view to a row's address when it is activated.
#pragma once

#include <cstdint>
#include <optional>

#include "memedit/ui/list_edit_view.h"
#include "memedit/ui/mem_edit_pane.h"

class CListPane : public CListEditView, public CMemEditPane {
  Q_OBJECT

 public:
  explicit CListPane(QWidget* parent = nullptr);

  // Set by the frame once the panes exist.
  void SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame);

  bool OnCommand(int commandId) override;
  bool HandlesCommand(int commandId) const override;

 protected:
  // The entry behind a row.
  virtual std::optional<TargetAddress> AddressOf(int row) const = 0;
  // Exchanges the entry with its neighbour; false when there is none.
  virtual bool MoveEntry(int row, bool up) = 0;
  virtual bool DeleteEntry(int row) = 0;
  // The name command on the selected row (-1 when none is).
  virtual void OnName(int row) = 0;

  void FillContextMenu(QMenu& menu) override;
  void keyPressEvent(QKeyEvent* event) override;

  CMemEditPane* hexView_ = nullptr;
  CMemEditFrameLink* frame_ = nullptr;

 private:
  void OnMove(bool up);
  void OnDelete();
};
