// SPDX-License-Identifier: GPL-3.0-or-later
// An engine over in-memory process services with a recorder for message
// boxes, and helpers that find a dialog's controls by id and drive modal
// dialogs from inside their own event loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "engine/code_engine.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"

// The control with this id (its object name).
template <typename Widget>
Widget* Control(const QObject* dialog, int id) {
  auto* widget = dialog->findChild<Widget*>(QString::number(id));
  EXPECT_NE(widget, nullptr) << "no control " << id;
  return widget;
}

inline void SetText(const QObject* dialog, int id, const std::string& text) {
  Control<QLineEdit>(dialog, id)->setText(QString::fromStdString(text));
}

inline std::string TextOf(const QObject* dialog, int id) {
  return Control<QLineEdit>(dialog, id)->text().toStdString();
}

inline void Click(const QObject* dialog, int id) {
  QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton);
}

class ModalUiTest : public ::testing::Test {
 protected:
  // Runs drive on the next modal dialog that opens, inside its event loop.
  // A dialog that drive leaves open is a failure and is closed with Cancel,
  // so that a test never hangs on it.
  void WhenModalOpens(std::function<void(QDialog*)> drive) {
    auto* timer = new QTimer(&modalWatch_);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, drive] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer->stop();
      timer->deleteLater();
      drive(dialog);
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the modal dialog was left open";
        dialog->reject();
      }
    });
    timer->start();
  }

 private:
  QObject modalWatch_;
};

// An engine over in-memory process services.
class EditorUiTest : public ModalUiTest {
 protected:
  std::string LastMessage() const { return ui.messages.empty() ? "" : ui.messages.back(); }

  CFakeProcessServices services;
  CRecordingUiServices ui;
  CCodeEngine engine{services, ui};
};
