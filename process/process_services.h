// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services Tavrel needs from and about other
// processes: opening a process, reading and writing its memory, walking its
// regions, listing processes, and the foreground window and key state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process/proc_maps.h"
#include "process/target_address.h"

// One running process as the process list shows it.
struct ProcessEntry {
  uint32_t pid = 0;
  std::string exeName;  // what a user recognises, e.g. "brightfen" or "game.exe"
};

// One region of a target's address space, as a region walk reports it: from
// the page that holds the queried address to the end of its mapping or free
// gap, so a walk may step on by size alone.
struct MemoryRegion {
  TargetAddress base = 0;  // the page that holds the queried address
  uint64_t size = 0;       // bytes; base + size is 0 for the region at the window's end
  bool committed = false;  // false: a free gap between mappings, or reserved address space
  bool readable = false;   // committed and its pages can be read
  bool writable = false;
};

// The region queries of one walk over a target's address space.
class CRegionWalk {
 public:
  virtual ~CRegionWalk() = default;
  // What the handle's QueryRegion gives for address.
  virtual std::optional<MemoryRegion> QueryRegion(TargetAddress address) = 0;
};

// An open target process. All reads and writes are all-or-nothing: they
// return true only when every byte moved.
//
// Addresses are counted from WindowBase() (see CAddressWindow): 0 for a
// program loaded low, the load base of its executable for a
// position-independent one.
class CProcessHandle {
 public:
  virtual ~CProcessHandle() = default;
  virtual uint32_t Pid() const = 0;
  // Where address 0 lies in the target, decided once when it was opened.
  virtual uint64_t WindowBase() const { return 0; }
  // Bytes of a pointer in the target: 4 or 8.
  virtual uint8_t PointerWidth() const { return WindowBase() == 0 ? 4 : 8; }
  // Where the first mapping of the loaded file of that name lies (its base
  // name with a-z upper-cased: "GAME.EXE", "LIBC.SO.6"); nullopt when no
  // such file is loaded now.
  virtual std::optional<TargetAddress> ModuleBase(const std::string& upperName) {
    (void)upperName;
    return std::nullopt;
  }
  // What is mapped where, as /proc/PID/maps lists it now (absolute
  // addresses, ascending); empty when it cannot be told.
  virtual std::vector<Mapping> Mappings() { return {}; }
  // False once the process has exited (a zombie is not alive) or the handle was closed.
  virtual bool IsAlive() = 0;
  // Safe to call from several threads at once (a search reads in shares).
  virtual bool Read(TargetAddress address, void* dest, size_t length) = 0;
  // Whether several threads reading at once read more than one does (a
  // snapshot, which only reads, reads with one thread where they do not).
  virtual bool ParallelReadsHelp() const { return true; }
  virtual bool Write(TargetAddress address, const void* src, size_t length) = 0;
  // The region that holds address; nullopt when the target cannot be queried.
  virtual std::optional<MemoryRegion> QueryRegion(TargetAddress address) = 0;
  // A walk that answers many queries; a handle that can describe all its
  // regions at once does so when the walk begins, so that a walk costs one
  // look at the target, not one per region. It must not outlive the handle.
  virtual std::unique_ptr<CRegionWalk> BeginRegionWalk();
  // Releases the operating-system resources; every later call fails.
  virtual void Close() = 0;
};

// Virtual-key codes that Tavrel's codes use (the same numbers as on Windows).
namespace vk {
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kMenu = 0x12;  // Alt
constexpr int kLeft = 0x25;
constexpr int kUp = 0x26;
constexpr int kRight = 0x27;
constexpr int kDown = 0x28;
constexpr int kA = 0x41;
constexpr int kZ = 0x5A;
}  // namespace vk

// Why the last OpenProcess returned nullptr.
enum class ProcessOpenFailure {
  kNone,    // it did not fail
  kGone,    // no such process, or it ended meanwhile
  kDenied,  // it runs, but this program has no right to its memory
  // It runs, and the kernel's own rule keeps it from the user: another
  // user's, root's or a non-dumpable process, or one with another id among
  // its ids, a capability, or in another user namespace.
  kOutOfUsersReach,
  kAttachingSwitchedOff,   // the administrator switched attaching off for everyone
  kHelperInUserNamespace,  // the ptrace helper refuses to work inside a container
};

class CProcessServices {
 public:
  virtual ~CProcessServices() = default;
  // nullptr when the process does not exist or may not be accessed;
  // LastOpenFailure then says which. Services that cannot tell report a
  // failed open as gone, which no message follows.
  virtual std::shared_ptr<CProcessHandle> OpenProcess(uint32_t pid) = 0;
  virtual ProcessOpenFailure LastOpenFailure() const { return ProcessOpenFailure::kGone; }
  virtual std::vector<ProcessEntry> ListProcesses() = 0;
  virtual uint32_t PageSize() = 0;
  virtual uint32_t LowestApplicationAddress() = 0;
  // The process that owns the foreground window; nullopt when unknown
  // (no display, or the window names no process).
  virtual std::optional<uint32_t> ForegroundProcessId() = 0;
  // True while the key is down, or when it was pressed since the previous
  // query of the same key.
  virtual bool AsyncKeyState(int virtualKey) = 0;
};

// The services of this machine (Linux: /proc, process_vm_readv or
// tavrel-ptrace-helper's descriptor, X11).
std::unique_ptr<CProcessServices> CreateSystemProcessServices();
