// The process services of a Linux desktop: processes from /proc, memory
// through CLinuxProcessHandle, the foreground window and keys through X11.
#pragma once

#include "process/process_services.h"
#include "process/x11_desktop.h"

class CLinuxProcessServices : public CProcessServices {
 public:
  std::shared_ptr<CProcessHandle> OpenProcess(uint32_t pid) override;
  // Every process with a command line (kernel threads have none), by pid.
  std::vector<ProcessEntry> ListProcesses() override;
  uint32_t PageSize() override;
  uint32_t LowestApplicationAddress() override;
  std::optional<uint32_t> ForegroundProcessId() override;
  bool AsyncKeyState(int virtualKey) override;

 private:
  CX11Desktop desktop_;
};
