// SPDX-License-Identifier: GPL-3.0-or-later
// The jump log pane: one row per jump log entry (address, kind, status),
// oldest first. Activating a row sends the hex view there without a new
// entry. Its context menu renames a row's kind text until the next rebuild,
// moves and deletes entries.
#pragma once

#include <map>

#include "memedit/ui/list_pane.h"

class CMemEditState;

class CJumpLogView : public CListPane {
  Q_OBJECT

 public:
  enum ColumnIndex { kColumnAddress = 0, kColumnKind = 1, kColumnStatus = 2 };

  explicit CJumpLogView(CMemEditState& state, QWidget* parent = nullptr);

  // CMemEditPane: the refresh rebuilds the rows from the jump log.
  void OnMemEditRefresh() override;

 protected:
  int EntryCount() const override;
  QString CellText(int row, int column) const override;
  std::optional<TargetAddress> AddressOf(int row) const override;
  bool MoveEntry(int row, bool up) override;
  bool DeleteEntry(int row) override;
  void OnName(int row) override;

 private:
  CMemEditState& state_;
  // Texts the name command put into the kind column, by row, until the next rebuild.
  std::map<int, QString> namedKinds_;
};
