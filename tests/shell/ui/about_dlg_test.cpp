// SPDX-License-Identifier: GPL-3.0-or-later
// The about box names the version, the copyright holder and the licence.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>

#include "shell/ui/about_dlg.h"

namespace {

TEST(AboutDlgTest, ShowsVersionCopyrightAndLicence) {
  CAboutDlg about;
  QStringList texts;
  for (const QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
  const QString all = texts.join('\n');
  EXPECT_TRUE(texts.contains(QStringLiteral("Tavrel Version 1.1"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("Copyright (C) 2026 Quenwick")));
  EXPECT_TRUE(all.contains(QStringLiteral("GNU General Public License バージョン 3 以降")));
  EXPECT_TRUE(all.contains(QStringLiteral("無保証")));
}

}  // namespace
