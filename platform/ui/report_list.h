// SPDX-License-Identifier: GPL-3.0-or-later
// The report lists of the search and pointer search windows: a row per
// entry, selected whole and one at a time, not edited in place, with
// left-aligned column headers of designed widths and a context menu.
#pragma once

#include <span>

class QTableWidget;

struct ReportColumn {
  const char* header;  // UTF-8
  int width;           // designed pixels, scaled to the font
};

void SetUpReportList(QTableWidget& list, std::span<const ReportColumn> columns);
