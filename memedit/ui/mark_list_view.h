// SPDX-License-Identifier: GPL-3.0-or-later
// The mark list pane: one row per mark (address, name) in list order. The
// name is edited in place or through the name command, both refusing names
// of 64 bytes or more; the move and delete commands reorder and remove
// marks. Activating a row sends the hex view to the mark.
#pragma once

#include <string>

#include "memedit/ui/list_pane.h"

class CMemEditState;
class CUiServices;

class CMarkListView : public CListPane {
  Q_OBJECT

 public:
  enum ColumnIndex { kColumnAddress = 0, kColumnName = 1 };

  CMarkListView(CMemEditState& state, CUiServices& ui, QWidget* parent = nullptr);

  // CMemEditPane: the refresh rebuilds the rows from the marks.
  void OnMemEditRefresh() override;

 protected:
  int EntryCount() const override;
  QString CellText(int row, int column) const override;
  std::optional<TargetAddress> AddressOf(int row) const override;
  bool MoveEntry(int row, bool up) override;
  bool DeleteEntry(int row) override;
  void OnName(int row) override;
  void OnBeginCellEdit(int row, int column, QLineEdit& editor) override;
  void OnEndCellEdit(int row, int column, QLineEdit& editor) override;

 private:
  // Takes a new name (CP932) for the mark at row by the 64-byte rule, then
  // shows the mark's name in the row.
  void TakeName(int row, const std::string& name);

  CMemEditState& state_;
  CUiServices& ui_;
};
