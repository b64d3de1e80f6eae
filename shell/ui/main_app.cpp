// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/main_app.h"

#include "engine/code_engine.h"
#include "memedit/ui/mem_edit_frm.h"
#include "platform/program_folder.h"
#include "platform/ui/font_scale.h"
#include "platform/ui/program_font.h"
#include "platform/ui/qt_japanese.h"
#include "search/snapshot_limit_file.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/code_list_view.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "shell/ui/shell_resources.h"

CMainApp::CMainApp(int& argc, char** argv, CMemEditState& memEditState)
    : application_(argc, argv), memEditState_(memEditState) {
  InstallQtJapanese(application_);
  QApplication::setApplicationName(ShellString(kIdsAppTitle));
  QApplication::setOrganizationName(QStringLiteral("Quenwick"));
  QApplication::setWindowIcon(ApplicationIcon());
  // Lets docks and task switchers match the windows to the installed
  // launcher and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quenwick.Tavrel"));
  UseProgramFont();
}

namespace {

constexpr int kMemEditWidth = 640;
constexpr int kMemEditHeight = 480;

}  // namespace

CMainApp::~CMainApp() = default;

bool CMainApp::InitInstance(CCodeEngine& engine) {
  snapshotLimitMemory_ =
      std::make_unique<CSnapshotLimitMemory>(engine.search, OwnFiles().snapshotLimitMemory);
  mainFrame_ = std::make_unique<CMainFrame>(engine, memEditState_);
  QObject::connect(mainFrame_.get(), &CMainFrame::applicationCommand, mainFrame_.get(),
                   [this](int id) {
                     if (id == kIdAppAbout) OnAppAbout();
                   });
  // The memory editor is made hidden before the event loop starts, after
  // the main window has been asked onto the screen, so that it does not
  // hold that window back.
  mainFrame_->show();
  memEditFrame_ = std::make_unique<CMemEditFrm>(memEditState_, engine.UiServices());
  memEditFrame_->resize(ScaledSize(*memEditFrame_, kMemEditWidth, kMemEditHeight));
  mainFrame_->SetMemEditFrame(memEditFrame_.get());
  // The structure definition file of the last run is opened again.
  memEditFrame_->RememberStructFileIn(OwnFiles().structFileMemory);
  memEditFrame_->openPointerScan = [this](TargetAddress address) {
    mainFrame_->View().OpenPointerScan(address);
  };
  return true;
}

int CMainApp::Run() {
  const int exitCode = QApplication::exec();
  // The memory editor goes with the main window.
  memEditFrame_.reset();
  mainFrame_.reset();
  snapshotLimitMemory_.reset();
  return exitCode;
}

void CMainApp::OnAppAbout() {
  CAboutDlg about(mainFrame_.get());
  about.exec();
}
