// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of Brightfen's widget tests: a QApplication on the offscreen
// platform unless a display was asked for explicitly.
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
