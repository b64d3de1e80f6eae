#include "shell/ui/main_app.h"

#include <QFont>

#include "shell/ui/about_dlg.h"
#include "shell/ui/main_frame.h"
#include "shell/ui/resource_ids.h"
#include "shell/ui/shell_resources.h"

CMainApp::CMainApp(int& argc, char** argv, CMemEditState& memEditState)
    : application_(argc, argv), memEditState_(memEditState) {
  QApplication::setApplicationName(ShellString(kIdsAppTitle));
  QApplication::setOrganizationName(QStringLiteral("Quenwick"));
  QApplication::setWindowIcon(ApplicationIcon());
  // Lets docks and task switchers match the windows to the installed
  // launcher and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.quenwick.Tavrel"));
  QFont font = QApplication::font();
  font.setFamily(QStringLiteral("IPAGothic"));
  QApplication::setFont(font);
}

CMainApp::~CMainApp() = default;

bool CMainApp::InitInstance(CCodeEngine& engine) {
  mainFrame_ = std::make_unique<CMainFrame>(engine, memEditState_);
  QObject::connect(mainFrame_.get(), &CMainFrame::applicationCommand, mainFrame_.get(),
                   [this](int id) {
                     if (id == kIdAppAbout) OnAppAbout();
                   });
  mainFrame_->show();
  return true;
}

int CMainApp::Run() {
  const int exitCode = QApplication::exec();
  mainFrame_.reset();
  return exitCode;
}

void CMainApp::OnAppAbout() {
  CAboutDlg about(mainFrame_.get());
  about.exec();
}
