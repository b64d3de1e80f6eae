// SPDX-License-Identifier: GPL-3.0-or-later
#include "samplegame/ui/brightfen_window.h"

#include <QMenuBar>
#include <QShortcut>

#include "samplegame/ui/about_box.h"
#include "samplegame/ui/brightfen_resources.h"
#include "samplegame/ui/status_view.h"

CBrightfenWindow::CBrightfenWindow(volatile GameRecord& record, QWidget* parent)
    : QMainWindow(parent), record_(record), statusView_(new CStatusView(record, this)) {
  setWindowTitle(ResourceString(kIdsAppTitle));
  // The large picture of the program icon, the small icon for the title bar.
  QIcon icon;
  icon.addFile(ResourceIconPath(kIdiBrightfen, 32), QSize(32, 32));
  icon.addFile(ResourceIconPath(kIdiSmall, 16), QSize(16, 16));
  setWindowIcon(icon);
  setCentralWidget(statusView_);
  CreateMenu();
  CreateAccelerators();
  resize(400, 300);

  connect(&tickTimer_, &QTimer::timeout, this, &CBrightfenWindow::OnTick);
  tickTimer_.start(kTickIntervalMs);
}

void CBrightfenWindow::OnCommand(int commandId) {
  switch (commandId) {
    case kIdmAbout: {
      CAboutBox about(this);
      about.exec();
      break;
    }
    case kIdmExit:
      close();
      break;
  }
}

void CBrightfenWindow::CreateMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->addAction(QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"), this, [this] { OnCommand(kIdmExit); });
  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A) ..."), this, [this] { OnCommand(kIdmAbout); });
}

// The about box's accelerators are the typed characters "?" and "/" with Alt,
// whatever keys produce them on the keyboard in use.
void CBrightfenWindow::CreateAccelerators() {
  for (QKeyCombination key : {Qt::ALT | Qt::Key_Question, Qt::ALT | Qt::Key_Slash}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OnCommand(kIdmAbout); });
  }
}

void CBrightfenWindow::OnTick() {
  AdvanceGameTick(record_);
  statusView_->update();
}
