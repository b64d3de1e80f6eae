// SPDX-License-Identifier: GPL-3.0-or-later
// Tavrel: looks into and changes the memory of another running program.
#include <memory>

#include "engine/code_engine.h"
#include "memedit/mem_edit_state.h"
#include "platform/ui/font_config_warm_up.h"
#include "platform/ui/qt_ui_services.h"
#include "process/process_services.h"
#include "shell/ui/main_app.h"

int main(int argc, char** argv) {
  // The services outlive the objects below, which go in reverse order
  // of their creation: the engine (detaching from the target) first.
  const std::unique_ptr<CProcessServices> processServices = CreateSystemProcessServices();
  CQtUiServices uiServices;

  CMemEditState memEditState;
  CFontConfigWarmUp fontConfig;
  CMainApp app(argc, argv, memEditState);
  CCodeEngine engine(*processServices, uiServices);

  fontConfig.Wait();
  app.InitInstance(engine);
  return app.Run();
}
