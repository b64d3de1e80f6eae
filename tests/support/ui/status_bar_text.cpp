// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ui/status_bar_text.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

// Labels come in the order findChildren lists them; isHidden skips only panes hidden on purpose,
// so this works in a window that was never shown. Two shown panes "A" and "B" give "A|B".
std::string ShownStatusPanes(const QMainWindow& window) {
  QStringList panes;
  for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
    if (!label->isHidden()) panes << label->text();
  }
  return panes.join('|').toStdString();
}
