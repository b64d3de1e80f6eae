// The struct edit pane: the members of the selected structure with their
// values at the structure base. It exists in the pane container but no
// command shows it.
#pragma once

#include <QWidget>

#include "memedit/struct_model.h"
#include "memedit/ui/mem_edit_pane.h"

class CMemEditState;
class QTreeWidget;

class CStructEditView : public QWidget, public CMemEditPane {
  Q_OBJECT

 public:
  static constexpr int kIdList = 1200;

  explicit CStructEditView(CMemEditState& state, QWidget* parent = nullptr);

  // Set by the frame once the panes exist.
  void SetLinks(CMemEditPane* hexView, CMemEditFrameLink* frame);

  CStructModel& Model() { return model_; }
  QTreeWidget* List() const { return list_; }

  // Selects a structure by name and lists its members.
  void SelectStructure(const std::string& name);
  // Re-reads the rows' values and has the hex view repaint.
  void RefreshValues();

  // CMemEditPane
  void OnMemEditRefresh() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void ShowValues();
  void Activate(int row);

  CMemEditState& state_;
  CStructModel model_;
  QTreeWidget* list_;
  CMemEditPane* hexView_ = nullptr;
  CMemEditFrameLink* frame_ = nullptr;
};
