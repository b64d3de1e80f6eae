// SPDX-License-Identifier: GPL-3.0-or-later
// An open process on Linux. It holds the target's /proc/PID/mem, opened by
// Tavrel itself or handed over by tavrel-ptrace-helper. Writes go through
// that file, which also reaches read-only pages. Reads go through
// process_vm_readv, which honours page protections, or, on a handle whose
// rights lie in the descriptor alone (the helper's: process_vm_readv checks
// the ptrace right on every call), through pread on the file, after the
// mappings have shown every page of the range readable. A pidfd tells whether the process still
// runs and, together with the open mem file, ties the handle to that one
// process even after its pid is reused. Its window of addresses is decided
// when it is opened (see CAddressWindow).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "process/address_window.h"
#include "process/process_services.h"

// How a handle reads the target's memory.
enum class MemoryPath {
  kProcessVm,   // process_vm_readv, by process id, with this program's own ptrace right
  kDescriptor,  // pread on the mem file, whoever opened it
};

// Whether the process of a pidfd has exited (it may be a zombie whose pid is
// not yet free).
bool PidFdShowsExit(int pidFd);

// Made by CLinuxProcessServices::OpenProcess.
class CLinuxProcessHandle : public CProcessHandle {
 public:
  // Takes over a pidfd and a mem file of the process, both open; nullptr
  // (and both closed) when the process has exited or its mappings cannot be
  // read. The pidfd must have been opened before the mem file.
  static std::shared_ptr<CLinuxProcessHandle> Adopt(uint32_t pid, int pidFd, int memFd,
                                                    MemoryPath path);
  ~CLinuxProcessHandle() override;
  CLinuxProcessHandle(const CLinuxProcessHandle&) = delete;
  CLinuxProcessHandle& operator=(const CLinuxProcessHandle&) = delete;

  uint32_t Pid() const override { return pid_; }
  uint64_t WindowBase() const override { return window_.Base(); }
  uint8_t PointerWidth() const override { return pointerWidth_; }
  std::optional<TargetAddress> ModuleBase(const std::string& upperName) override;
  std::vector<Mapping> Mappings() override;
  bool IsAlive() override;
  bool Read(TargetAddress address, void* dest, size_t length) override;
  // Not through the mem file: there the kernel takes the target's memory
  // lock for every page, and on huge pages also the lock of their page
  // table, so that readers mostly wait on each other.
  bool ParallelReadsHelp() const override { return path_ == MemoryPath::kProcessVm; }
  bool Write(TargetAddress address, const void* src, size_t length) override;
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) override;
  // Reads the mappings once for the whole walk.
  std::unique_ptr<CRegionWalk> BeginRegionWalk() override;
  void Close() override;

 private:
  CLinuxProcessHandle(uint32_t pid, int pidFd, int memFd, MemoryPath path);
  bool IsOpen() const { return pidFd_ >= 0; }
  bool HasExited() const { return PidFdShowsExit(pidFd_); }
  // These take absolute addresses of the target.
  bool AllPagesReadable(uint64_t address, size_t length) const;
  bool ProbePages(uint64_t address, size_t length) const;
  bool MappingsReadable(uint64_t address, size_t length) const;
  bool ReadFromProcess(uint64_t address, void* dest, size_t length) const;
  bool ReadFromMemFile(uint64_t address, void* dest, size_t length) const;
  // The mappings as the maps file lists them now; nullopt when it cannot be read.
  std::optional<std::vector<MappingRange>> ReadMappings();

  uint32_t pid_;
  int pidFd_;
  int memFd_;
  int mapsFd_ = -1;  // the descriptor path's /proc/PID/maps
  mutable std::mutex mapsFileMutex_;
  MemoryPath path_;
  CAddressWindow window_;
  uint8_t pointerWidth_ = 8;
  std::map<std::string, TargetAddress> moduleBases_;  // as the maps last showed them
  std::atomic<size_t> walkMappings_{0};               // how many mappings the last walk read
};
