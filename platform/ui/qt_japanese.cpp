// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/qt_japanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtJapanese(QCoreApplication& application) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  // Set first, so locales made later are Japanese even when the translations below are missing.
  QLocale::setDefault(japanese);
  auto* translator = new QTranslator(&application);
  if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Not left to the application, its parent, when nothing was loaded.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
