// SPDX-License-Identifier: GPL-3.0-or-later
// Brightfen: a tiny status screen whose numbers change on a timer, to be
// read and rewritten from outside.
#include <QApplication>
#include <QFont>
#include <cstdio>

#include "samplegame/game_record.h"
#include "samplegame/ui/brightfen_resources.h"
#include "samplegame/ui/brightfen_window.h"

namespace {

// Without a display the window cannot be created; the program then ends with
// exit code 0 and a short note instead of letting the toolkit abort.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
         !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs("brightfen: no display to open the window on\n", stderr);
    return 0;
  }
  QApplication app(argc, argv);
  // The application name becomes the class of the X11 window.
  QApplication::setApplicationName(ResourceString(kIdcBrightfen));
  // Lets docks and task switchers match the window to the installed launcher
  // and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quenwick.Brightfen"));
  // One font for the Latin and Japanese parts of a row, instead of a
  // fallback font for the Japanese characters only.
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("IPAGothic"));
  QApplication::setFont(font);

  CBrightfenWindow window(theGameRecord);
  window.show();
  return app.exec();
}
