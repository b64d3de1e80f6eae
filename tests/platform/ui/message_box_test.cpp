// SPDX-License-Identifier: GPL-3.0-or-later
// A message box belongs to the window whose action raised it: when it
// closes, that window is active again, with the focus where it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/qt_ui_services.h"

namespace {

// A window with two buttons beside another one, as the search and the
// pointer search windows are.
struct CWindow {
  explicit CWindow(QWidget* owner) : dialog(owner) {
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(first = new QPushButton(QStringLiteral("一"), &dialog));
    layout->addWidget(second = new QPushButton(QStringLiteral("二"), &dialog));
    dialog.show();
  }
  QDialog dialog;
  QPushButton* first;
  QPushButton* second;
};

void AnswerNextMessageBox() {
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Return);
  });
}

TEST(MessageBoxTest, TheFocusReturnsToTheWindowWhoseActionRaisedIt) {
  QWidget owner;
  owner.show();
  CWindow raising(&owner);
  CWindow other(&owner);
  raising.dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&raising.dialog));
  raising.second->setFocus();
  CQtUiServices ui;
  AnswerNextMessageBox();
  static_cast<CUiServices&>(ui).ShowMessage("12件ヒットしました。");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &raising.dialog; }));
  EXPECT_EQ(QApplication::focusWidget(), raising.second);
}

}  // namespace
