// An open process on Linux. Reads go through process_vm_readv, which
// honours page protections; writes go through the target's /proc/PID/mem,
// which also reaches read-only pages. A pidfd tells whether the process still
// runs and, together with the open mem file, ties the handle to that one
// process even after its pid is reused. Its window of addresses is decided
// when it is opened (see CAddressWindow).
#pragma once

#include <memory>

#include "process/address_window.h"
#include "process/process_services.h"

class CLinuxProcessHandle : public CProcessHandle {
 public:
  // nullptr when the process does not exist, has exited or may not be accessed.
  static std::shared_ptr<CLinuxProcessHandle> Open(uint32_t pid);
  ~CLinuxProcessHandle() override;
  CLinuxProcessHandle(const CLinuxProcessHandle&) = delete;
  CLinuxProcessHandle& operator=(const CLinuxProcessHandle&) = delete;

  uint32_t Pid() const override { return pid_; }
  uint64_t WindowBase() const override { return window_.Base(); }
  bool IsAlive() override;
  bool Read(uint32_t address, void* dest, size_t length) override;
  bool Write(uint32_t address, const void* src, size_t length) override;
  std::optional<MemoryRegion> QueryRegion(uint32_t address) override;
  // Reads the mappings once for the whole walk.
  std::unique_ptr<CRegionWalk> BeginRegionWalk() override;
  void Close() override;

 private:
  CLinuxProcessHandle(uint32_t pid, int pidFd, int memFd);
  bool IsOpen() const { return pidFd_ >= 0; }
  // The process has exited (it may be a zombie whose pid is not yet free).
  bool HasExited() const;
  // These take absolute addresses of the target.
  bool AllPagesReadable(uint64_t address, size_t length) const;
  bool ReadFromProcess(uint64_t address, void* dest, size_t length) const;

  uint32_t pid_;
  int pidFd_;
  int memFd_;
  CAddressWindow window_;
};
