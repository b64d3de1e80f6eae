// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/program_font.h"

#include <QApplication>
#include <QFont>

// Keeps the application font's size and other settings and changes only its family.
void UseProgramFont() {
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("IPAGothic"));
  QApplication::setFont(font);
}
