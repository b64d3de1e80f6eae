// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ui/process_selection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "process/ui/process_select_dlg.h"

void ChooseInProcessSelection(uint32_t pid, const std::string& exeName) {
  // A zero-delay timer runs only once the event loop turns, which is inside the modal dialog's own
  // loop; so call this before opening the dialog. A failing ASSERT returns only from this lambda.
  QTimer::singleShot(0, [pid, exeName] {
    auto* dialog = qobject_cast<CProcessSelectDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Column 1 holds the pid, matched exactly, and column 0 holds the name that is checked below.
    const auto rows = dialog->ProcessList()->findItems(QString::number(pid), Qt::MatchExactly, 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(0).toStdString(), exeName);
    dialog->ProcessList()->setCurrentItem(rows[0]);
    dialog->Button(CProcessSelectDlg::kIdSelect)->click();
  });
}
