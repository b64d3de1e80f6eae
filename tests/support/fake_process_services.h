// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory stand-in for the operating system's process services:
// processes with mapped pages (readable, writable or neither), a process
// list, scripted key states and foreground process, and read counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "process/process_services.h"

class CFakeTarget {
 public:
  static constexpr uint32_t kPageSize = 4096;

  CFakeTarget(uint32_t pid, std::string exeName) : pid(pid), exeName(std::move(exeName)) {}

  // Maps zero-filled pages over [base, base + size), rounded out to pages.
  void Map(TargetAddress base, uint64_t size, bool readable = true, bool writable = true);
  void Unmap(TargetAddress base, uint64_t size);
  // Reads of these pages fail while the region query still counts them as
  // readable parts of their region (as pages of a file mapping past the end
  // of its file do).
  void FailReads(TargetAddress base, uint64_t size);

  // Direct access that bypasses protections and counters (test set-up).
  void Poke(TargetAddress address, const void* src, size_t length);
  void Peek(TargetAddress address, void* dest, size_t length) const;
  template <typename T>
  void PokeValue(TargetAddress address, T value) {
    Poke(address, &value, sizeof value);
  }
  template <typename T>
  T PeekValue(TargetAddress address) const {
    T value{};
    Peek(address, &value, sizeof value);
    return value;
  }

  // What a handle sees: all-or-nothing, counted.
  bool Read(TargetAddress address, void* dest, size_t length);
  bool Write(TargetAddress address, const void* src, size_t length);
  std::optional<MemoryRegion> QueryRegion(TargetAddress address) const;

  const uint32_t pid;
  std::string exeName;
  // What its handles report as the base of their window of addresses; the
  // pages above are mapped at window addresses all the same.
  uint64_t windowBase = 0;
  uint8_t pointerWidth = 4;
  // Loaded files by their upper-cased base names, at window addresses.
  std::map<std::string, TargetAddress> modules;
  // What its handles report as mapped (absolute addresses).
  std::vector<Mapping> mappings;
  bool alive = true;
  bool parallelReadsHelp = true;  // what its handles say of reading from several threads
  // Calls of Read, successful or not; a search may read from several threads.
  std::atomic<int> readCount = 0;
  int writeCount = 0;  // calls of Write, successful or not

 private:
  struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kPageSize);
    bool readable = true;
    bool writable = true;
    bool readFails = false;
  };
  bool Accessible(TargetAddress address, size_t length, bool forWrite) const;
  Page* PageAt(TargetAddress address);
  const Page* PageAt(TargetAddress address) const;

  std::map<TargetAddress, Page> pages_;  // by page base
};

class CFakeProcessServices : public CProcessServices {
 public:
  // Adds a running process; the returned target lives as long as the services.
  CFakeTarget& AddProcess(uint32_t pid, const std::string& exeName);
  // The process exits: it leaves the list and every open handle sees it dead.
  void EndProcess(uint32_t pid);
  CFakeTarget* Find(uint32_t pid);

  // Key state as the services report it.
  void SetKeyDown(int virtualKey, bool down);
  // The key went down and up again since the last query.
  void TapKey(int virtualKey);

  std::shared_ptr<CProcessHandle> OpenProcess(uint32_t pid) override;
  ProcessOpenFailure LastOpenFailure() const override { return lastOpenFailure_; }
  std::vector<ProcessEntry> ListProcesses() override;
  uint32_t PageSize() override { return CFakeTarget::kPageSize; }
  uint32_t LowestApplicationAddress() override { return 0x10000; }
  std::optional<uint32_t> ForegroundProcessId() override { return foregroundPid; }
  bool AsyncKeyState(int virtualKey) override;

  std::optional<uint32_t> foregroundPid;
  // Opening a running process fails as if this program had no right to it.
  // Not kNone: every open of a running process fails so.
  ProcessOpenFailure openDenial = ProcessOpenFailure::kNone;
  int openCount = 0;
  int listCount = 0;

 private:
  std::vector<std::shared_ptr<CFakeTarget>> processes_;  // in list order
  ProcessOpenFailure lastOpenFailure_ = ProcessOpenFailure::kNone;
  std::set<int> keysDown_;
  std::set<int> keysTapped_;
};
