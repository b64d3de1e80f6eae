// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the widget test executables: a QApplication on the
// offscreen platform unless a display was asked for explicitly, speaking
// Japanese as the program does.
#include <gtest/gtest.h>
#include <QApplication>

#include "platform/ui/qt_japanese.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallQtJapanese(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
