// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/ui/multi_view.h"

CMultiView::CMultiView(QWidget* parent) : QWidget(parent) {}

// The entry is keyed by id in a sorted map. Only while no pane is current (currentId_ -1) does the
// added one become current and get shown.
void CMultiView::AddPane(int id, QWidget* widget, CMemEditPane* pane) {
  widget->setParent(this);
  widget->setObjectName(QString::number(id));
  panes_[id] = Entry{widget, pane};
  if (currentId_ < 0) {
    currentId_ = id;
    widget->setGeometry(rect());
    widget->show();
  } else {
    widget->hide();
  }
}

void CMultiView::ShowPane(int id) {
  const auto found = panes_.find(id);
  // An unknown id leaves the current pane shown.
  if (found == panes_.end()) return;
  // Showing the current id again hides and then shows the same widget.
  if (QWidget* current = CurrentWidget()) current->hide();
  currentId_ = id;
  found->second.widget->setGeometry(rect());
  found->second.widget->show();
}

QWidget* CMultiView::CurrentWidget() const {
  return PaneWidget(currentId_);
}

CMemEditPane* CMultiView::CurrentPane() const {
  const auto found = panes_.find(currentId_);
  return found == panes_.end() ? nullptr : found->second.pane;
}

QWidget* CMultiView::PaneWidget(int id) const {
  const auto found = panes_.find(id);
  return found == panes_.end() ? nullptr : found->second.widget;
}

void CMultiView::OnMemEditRefresh() {
  // With no current pane, refreshes go nowhere and the three command queries return false.
  if (CMemEditPane* pane = CurrentPane()) pane->OnMemEditRefresh();
}

bool CMultiView::OnCommand(int commandId) {
  CMemEditPane* pane = CurrentPane();
  return pane && pane->OnCommand(commandId);
}

bool CMultiView::HandlesCommand(int commandId) const {
  const CMemEditPane* pane = CurrentPane();
  return pane && pane->HandlesCommand(commandId);
}

bool CMultiView::IsCommandEnabled(int commandId) const {
  const CMemEditPane* pane = CurrentPane();
  return pane && pane->IsCommandEnabled(commandId);
}

void CMultiView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the shown pane is resized here; a hidden one gets the current size from ShowPane when it
  // comes up.
  if (QWidget* current = CurrentWidget()) current->setGeometry(rect());
}
