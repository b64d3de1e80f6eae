// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/about_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/ui/resource_ids.h"
#include "shell/ui/shell_resources.h"

// Builds the about box: the application icon at 32 pixels on the left, a column of fixed text
// labels beside it, and an OK button that accepts the dialog. The object name carries the dialog's
// resource id as text. The fixed-size constraint makes the window take the size of its contents,
// so it cannot be resized. Every label and layout is parented to the dialog, which therefore
// deletes them with itself.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kIddAbout));
  setWindowTitle(QStringLiteral("Tavrelのﾊﾞｰｼﾞｮﾝ情報"));
  setFont(QFont(QStringLiteral("IPAGothic"), 9));

  auto* icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(QStringLiteral("Tavrel Version 1.1"), this));
  texts->addWidget(new QLabel(QStringLiteral("ゲームのメモリを調べて書き換えるツール"), this));
  texts->addSpacing(6);
  texts->addWidget(new QLabel(QStringLiteral("Copyright (C) 2026 Quenwick"), this));
  texts->addWidget(new QLabel(QStringLiteral("GNU General Public License バージョン 3 以降のもとで"
                                             "配布されるフリーソフトウェアです。"),
                              this));
  texts->addWidget(new QLabel(
      QStringLiteral("無保証です。詳しくは https://www.gnu.org/licenses/ をご覧ください。"), this));
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(12);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
