// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/ui/status_view.h"

#include <QPainter>

#include "samplegame/status_rows.h"

CStatusView::CStatusView(const volatile GameRecord& record, QWidget* parent)
    : QWidget(parent), record_(record) {
  setBackgroundRole(QPalette::Base);
  setForegroundRole(QPalette::Text);
  setAutoFillBackground(true);
}

void CStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Each row's top is given; text is drawn from its baseline.
  const int ascent = painter.fontMetrics().ascent();
  for (const StatusRow& row : StatusRows(record_)) {
    painter.drawText(kStatusRowLeft, row.top + ascent, QString::fromStdString(row.text));
  }
}
