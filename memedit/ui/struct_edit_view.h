// SPDX-License-Identifier: GPL-3.0-or-later
// The struct edit pane: the members of the selected structure with their
// values at the structure base. Right arrow expands an array row, Enter or
// a double-click activates a row (its bytes selected, the hex view sent
// there). The value column is edited in place as the mark list edits names
// (F2, or a click on the selected row): the text is read by the member's
// type and written through the hex view as one change of its own, so that
// its undo (also answered here) takes it back.
#pragma once

#include <QWidget>
#include <string>

#include "memedit/struct_model.h"
#include "memedit/ui/mem_edit_pane.h"

class CListEditView;
class CMemEditState;
class CStructListView;
class CUiServices;

class CStructEditView : public QWidget, public CMemEditPane {
  Q_OBJECT

 public:
  static constexpr int kIdList = 1200;
  enum ColumnIndex { kColumnType = 0, kColumnSymbol = 1, kColumnValue = 2 };

  CStructEditView(CMemEditState& state, CUiServices& ui, QWidget* parent = nullptr);

  // Set by the frame once the panes exist.
  void SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame);

  CStructModel& Model() { return model_; }
  CListEditView* List() const;

  // Selects a structure by name and lists its members.
  void SelectStructure(const std::string& name);
  // Re-reads the rows' values and has the hex view repaint.
  void RefreshValues();

  // Whether the row's value can be typed: a basic type with a value shown.
  bool CanEditValue(int row) const;
  // Takes a typed value (CP932) for the row: a text that does not fit the
  // type gets a message and writes nothing. True when it was written.
  bool EditValue(int row, const std::string& text);

  // CMemEditPane
  void OnMemEditRefresh() override;
  bool OnCommand(int commandId) override;
  bool HandlesCommand(int commandId) const override;
  bool IsCommandEnabled(int commandId) const override;

 private:
  friend class CStructListView;
  void Rebuild();
  void ShowValues();
  void Activate(int row);
  void Expand(int row);

  CMemEditState& state_;
  CUiServices& ui_;
  CStructModel model_;
  CStructListView* list_;
  CMemEditPane* hexView_ = nullptr;
  CMemEditFrameLink* frame_ = nullptr;
};
