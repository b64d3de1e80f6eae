// SPDX-License-Identifier: GPL-3.0-or-later
// The process services of a Linux desktop: processes from /proc, memory
// through CLinuxProcessHandle, the foreground window and keys through X11.
#pragma once

#include <functional>
#include <string>

#include "process/linux_process_handle.h"
#include "process/process_services.h"
#include "process/ptrace_helper_client.h"
#include "process/x11_desktop.h"

// Opens /proc/PID/mem read-write; the descriptor, or -errno.
int OpenMemFileDirectly(uint32_t pid);

// How OpenProcess reaches a target's memory. It opens the mem file itself
// first (as root, without Yama's ptrace restriction, or for a child); only
// when the kernel refuses (EPERM, EACCES) does it ask the helper, and a
// handle from the helper reads through pread on the helper's descriptor.
// A benchmark or a test sets these to pick a path:
//   - directPath = MemoryPath::kDescriptor: the direct open reads by pread
//     too, as a helper's handle does;
//   - openMemFile = [](uint32_t) { return -EACCES; }: every target goes
//     through the helper.
struct LinuxMemoryAccess {
  MemoryPath directPath = MemoryPath::kProcessVm;
  std::function<int(uint32_t pid)> openMemFile = OpenMemFileDirectly;
  std::string helperPath = PtraceHelperPath();  // "" when there is none
};

class CLinuxProcessServices : public CProcessServices {
 public:
  explicit CLinuxProcessServices(LinuxMemoryAccess access = {});
  std::shared_ptr<CProcessHandle> OpenProcess(uint32_t pid) override;
  ProcessOpenFailure LastOpenFailure() const override { return lastOpenFailure_; }
  // Every process with a command line (kernel threads have none), by pid.
  std::vector<ProcessEntry> ListProcesses() override;
  uint32_t PageSize() override;
  uint32_t LowestApplicationAddress() override;
  std::optional<uint32_t> ForegroundProcessId() override;
  bool AsyncKeyState(int virtualKey) override;

 private:
  // The helper's mem file of pid, or -1 with lastOpenFailure_ set.
  int MemFileFromHelper(uint32_t pid, int pidFd);

  LinuxMemoryAccess access_;
  ProcessOpenFailure lastOpenFailure_ = ProcessOpenFailure::kNone;
  CX11Desktop desktop_;
};
