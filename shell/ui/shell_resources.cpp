// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/shell_resources.h"

#include "shell/ui/resource_ids.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so it sits in this file-level function.
static void RegisterShellResources() {
  Q_INIT_RESOURCE(shell);
}

void InitShellResources() {
  // A function-local static is initialized once, so the registration runs only on the first call.
  static const bool registered = (RegisterShellResources(), true);
  (void)registered;
}

QString ShellString(int id) {
  switch (id) {
    case kIdrMainFrame:
    case kIdsAppTitle:
      return QStringLiteral("Tavrel");
    case kIdsIdle:
      return QStringLiteral("ﾚﾃﾞｨ");
    default:
      return {};
  }
}

QIcon ApplicationIcon() {
  InitShellResources();
  QIcon icon;
  // The three sizes go into one QIcon, and Qt picks the closest size for each use.
  for (const char* size : {"16", "32", "64"}) {
    icon.addFile(QStringLiteral(":/shell/icons/tavrel_%1.png").arg(QLatin1String(size)));
  }
  return icon;
}

QIcon ToolBarIcon(const char* name) {
  InitShellResources();
  return QIcon(QStringLiteral(":/shell/icons/%1.png").arg(QLatin1String(name)));
}
