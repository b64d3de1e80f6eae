// Tavrel's 4 GiB of 32-bit addresses placed over a target's address space.
// A program loaded low (non-PIE, 32-bit, a Windows program under Wine) is
// seen as it is: the window starts at 0. A position-independent program lies
// far above 4 GiB at a new place on every start, so its window starts where
// its executable does: an address is then an offset from the executable's
// load base, which covers its code, its data and the heap after them, and
// stays the same from one start of the program to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/proc_maps.h"
#include "process/process_services.h"

class CAddressWindow {
 public:
  static constexpr uint64_t kSize = uint64_t{1} << 32;

  explicit CAddressWindow(uint64_t base = 0) : base_(base) {}

  // The window of a process whose mappings are these and whose executable
  // is the file at executablePath (as /proc/PID/exe names it): at 0 when the
  // executable's first mapping lies below 4 GiB or is not found, otherwise
  // at that mapping's start.
  static CAddressWindow ForExecutable(const std::vector<Mapping>& mappings,
                                      std::string_view executablePath);

  uint64_t Base() const { return base_; }

  // Where the bytes [address, address + length) of the window lie in the
  // target; nullopt when they would run past the window's end.
  std::optional<uint64_t> ToAbsolute(uint32_t address, size_t length) const;

  // Whether a mapping ending at end lies wholly before address, so that a
  // region lookup may pass over it.
  bool EndsBefore(uint64_t end, uint32_t address) const { return end <= base_ + address; }

  // The region that holds address, given next, the first mapping that does
  // not end before it (none: only free space follows). A region runs from
  // the page that holds the address to the end of its mapping or gap, at
  // most to the window's end.
  MemoryRegion RegionAt(uint32_t address, const MappingRange* next, uint32_t pageSize) const;

 private:
  uint64_t base_;
};

// The window address that the pointer stored at address points to: on a
// target whose window starts at 0, the 32-bit value there; on one whose
// window starts higher (a 64-bit program), the 64-bit value there less the
// base. nullopt when the pointer cannot be read or points outside the window.
std::optional<uint32_t> ReadPointer(CProcessHandle& process, uint32_t address);

// What the windows show of a target's window base, in UTF-8: "" for a
// window at 0, else "基準 0x" and the base in hexadecimal.
std::string WindowBaseText(uint64_t base);
