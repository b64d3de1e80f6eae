// SPDX-License-Identifier: GPL-3.0-or-later
// How Tavrel counts a target's addresses: from a window base. A program
// loaded low (non-PIE, 32-bit, a Windows program under Wine) is seen as it
// is: the base is 0. A position-independent program lies far above 4 GiB at a
// new place on every start, so its base is where its executable starts: an
// address is then an offset from the executable's load base, which stays the
// same from one start of the program to the next for its code, its data and
// the heap after them. The window spans the whole 64-bit address space,
// counted modulo 2^64 from the base, so memory below the base has the highest
// addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/proc_maps.h"
#include "process/process_services.h"
#include "process/target_address.h"

class CAddressWindow {
 public:
  explicit CAddressWindow(uint64_t base = 0) : base_(base) {}

  // The window of a process whose mappings are these and whose executable
  // is the file at executablePath (as /proc/PID/exe names it): at 0 when the
  // executable's first mapping lies below 4 GiB or is not found, otherwise
  // at that mapping's start.
  static CAddressWindow ForExecutable(const std::vector<Mapping>& mappings,
                                      std::string_view executablePath);

  uint64_t Base() const { return base_; }

  // Where the bytes [address, address + length) lie in the target; nullopt
  // when they would run past the window's end or the address space's.
  std::optional<uint64_t> ToAbsolute(TargetAddress address, size_t length) const;
  // The address of an absolute place of the target, such as a pointer read
  // from its memory.
  TargetAddress ToWindow(uint64_t absolute) const { return absolute - base_; }

  // The mappings of a process (ascending absolute addresses) in ascending
  // window order; those in the kernel's half of the address space, which the
  // process cannot reach (the vsyscall page), are left out.
  std::vector<MappingRange> InWindowOrder(std::vector<MappingRange> mappings) const;

  // Whether a mapping lies wholly before address, so that a region lookup
  // may pass over it.
  bool EndsBefore(const MappingRange& mapping, TargetAddress address) const {
    return ToWindow(mapping.end - 1) < address;
  }

  // The region that holds address, given next, the first mapping in window
  // order that does not end before it (none: only free space follows). A
  // region runs from the page that holds the address to the end of its
  // mapping or gap; the one that would span the whole window leaves its last
  // page to the next query.
  MemoryRegion RegionAt(TargetAddress address, const MappingRange* next, uint32_t pageSize) const;

 private:
  uint64_t base_;
};

// The address that the pointer stored at address points to, read at the
// target's pointer width: a 32-bit value on a 32-bit target, a 64-bit one on
// a 64-bit target (a Windows program under wine64 has its window at 0 and
// pointers above 4 GiB all the same). nullopt when it cannot be read.
std::optional<TargetAddress> ReadPointer(CProcessHandle& process, TargetAddress address);

// What the windows show of a target's window base, in UTF-8: "" for a
// window at 0, else "基準 0x" and the base in hexadecimal.
std::string WindowBaseText(uint64_t base);
