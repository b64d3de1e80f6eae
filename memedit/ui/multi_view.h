// SPDX-License-Identifier: GPL-3.0-or-later
// The pane container of the memory editor's lower row: it holds its panes
// on top of each other and shows one at a time, sized to fill it. Commands
// that reach it go to the pane it shows.
#pragma once

#include <QWidget>
#include <map>

#include "memedit/ui/mem_edit_pane.h"

class CMultiView : public QWidget, public CMemEditPane {
  Q_OBJECT

 public:
  explicit CMultiView(QWidget* parent = nullptr);

  // Adds a pane as a child covering the container. The first pane added is
  // shown and becomes current; later ones start hidden.
  void AddPane(int id, QWidget* widget, CMemEditPane* pane);
  // Hides the current pane, then shows pane id, sized to the container.
  void ShowPane(int id);

  int CurrentPaneId() const { return currentId_; }
  QWidget* CurrentWidget() const;
  CMemEditPane* CurrentPane() const;
  QWidget* PaneWidget(int id) const;

  // CMemEditPane: everything goes to the current pane.
  void OnMemEditRefresh() override;
  bool OnCommand(int commandId) override;
  bool HandlesCommand(int commandId) const override;
  bool IsCommandEnabled(int commandId) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry {
    QWidget* widget;
    CMemEditPane* pane;
  };
  std::map<int, Entry> panes_;
  int currentId_ = -1;
};
