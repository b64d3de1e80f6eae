// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/ui/brightfen_resources.h"

#include <QFile>

QString ResourceString(int stringId) {
  switch (stringId) {
    case kIdsAppTitle:
      return QStringLiteral("Brightfen");
    case kIdcBrightfen:
      return QStringLiteral("BRIGHTFEN");
    default:
      // An unknown id gives a null, empty string.
      return {};
  }
}

QString ResourceIconPath(int iconId, int size) {
  // For example, icon 107 at size 32 gives ":/brightfen/icons/107/32.png".
  return QStringLiteral(":/brightfen/icons/%1/%2.png").arg(iconId).arg(size);
}

QIcon ResourceIcon(int iconId) {
  QIcon icon;
  for (int size : {16, 32}) {
    const QString path = ResourceIconPath(iconId, size);
    // A size whose file is missing is skipped; for an unknown id none exist, and the icon stays
    // null.
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}
