// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/report_list.h"

#include <QHeaderView>
#include <QTableWidget>

#include "platform/ui/font_scale.h"

void SetUpReportList(QTableWidget& list, std::span<const ReportColumn> columns) {
  list.setColumnCount(static_cast<int>(columns.size()));
  QStringList headers;
  for (const ReportColumn& column : columns) headers << QString::fromUtf8(column.header);
  // Labels come before the widths, since SetScaledColumnWidth keeps each column at least as wide
  // as its header text needs.
  list.setHorizontalHeaderLabels(headers);
  QHeaderView& header = *list.horizontalHeader();
  for (int column = 0; column < list.columnCount(); ++column) {
    SetScaledColumnWidth(header, column, columns[static_cast<size_t>(column)].width);
    // The header items exist only once the labels above have been set.
    list.horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  header.setHighlightSections(false);
  list.verticalHeader()->hide();
  // Row height follows the font: its line height plus 6 pixels, e.g. 16 + 6 = 22.
  list.verticalHeader()->setDefaultSectionSize(list.fontMetrics().height() + 6);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.setWordWrap(false);
  // The owner shows its own menu when customContextMenuRequested is emitted.
  list.setContextMenuPolicy(Qt::CustomContextMenu);
}
