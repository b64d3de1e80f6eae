// SPDX-License-Identifier: GPL-3.0-or-later
// What a pointer scan needs to know about a target besides its memory: how
// wide its pointers are, which memory can be read, and which places stay the
// same from one start of the program to the next (the writable parts of its
// executable, named after the module they belong to). Addresses are window
// addresses (see CAddressWindow).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/proc_maps.h"
#include "process/target_address.h"

class CProcessHandle;

// [start, end) of window addresses.
struct AddressRange {
  TargetAddress start = 0;
  TargetAddress end = 0;
};

struct TargetModule {
  std::string name;        // the file's name, a-z upper-cased: "BRIGHTFEN", "GAME.EXE"
  TargetAddress base = 0;  // where its first mapping starts
};

struct StaticRange {
  AddressRange range;
  uint32_t module = 0;  // index into TargetLayout::modules
};

struct TargetLayout {
  uint8_t pointerWidth = 4;  // 4 or 8
  uint64_t windowBase = 0;
  std::vector<AddressRange> readable;  // ascending, not overlapping
  std::vector<TargetModule> modules;
  std::vector<StaticRange> statics;  // ascending, not overlapping

  // The static range that holds address, or null.
  const StaticRange* StaticAt(TargetAddress address) const;
  // The module of that name, or null.
  const TargetModule* FindModule(std::string_view name) const;
};

// The layout of a running process from its mappings. The main module is the
// one whose file is named like the process as the engine knows it (so that a
// Windows program under Wine is its .exe, not the loader), else the
// executable exePath names; its static places are its writable mappings and
// the anonymous writable mapping right after its last one (the rest of its
// zero-initialised data). Everything is in window addresses, in their order.
TargetLayout LayoutFromMappings(const std::vector<Mapping>& mappings, std::string_view exePath,
                                std::string_view engineExeName, uint8_t pointerWidth,
                                uint64_t windowBase);

// The layout of process pid as /proc shows it now; the pointer width comes
// from its executable's ELF class. nullopt when /proc cannot tell.
std::optional<TargetLayout> ReadTargetLayout(uint32_t pid, uint64_t windowBase,
                                             std::string_view engineExeName);

// The readable regions of a target as its region queries report them.
std::vector<AddressRange> QueryReadableRanges(CProcessHandle& process);
