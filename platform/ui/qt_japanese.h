// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (file dialogs, message box buttons, context menus of text
// fields) in Japanese, as the rest of the program, whatever the locale of
// the system it runs on.
#pragma once

class QCoreApplication;

// Installs Qt's Japanese translations into application and makes Japanese
// the default locale. False when the translations are not installed
// (Debian package qt6-translations-l10n); Qt's texts then stay English.
bool InstallQtJapanese(QCoreApplication& application);
