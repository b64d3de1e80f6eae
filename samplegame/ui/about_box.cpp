// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/ui/about_box.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "samplegame/ui/brightfen_resources.h"

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));

  auto* icon = new QLabel(this);
  // The 32-pixel size of the program icon is drawn; ResourceIcon gives a null icon when none of
  // its pictures exist.
  icon->setPixmap(ResourceIcon(kIdiBrightfen).pixmap(32, 32));
  auto* text = new QLabel(QStringLiteral("Brightfen Version 1.0"), this);
  // OK accepts; Esc and the close box reject, which ends the box just the same.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // As the default button, OK is pressed by Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  // The icon, the text and OK line up along the top; only the text has a stretch factor, so any
  // extra width goes to it.
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addSpacing(12);
  row->addWidget(text, 1, Qt::AlignTop);
  row->addSpacing(12);
  row->addWidget(ok, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  // The dialog is held at the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
