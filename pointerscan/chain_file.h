// SPDX-License-Identifier: GPL-3.0-or-later
// Chain files (.ptr): the chains kept by a pointer scan, so that a rescan
// can happen on another day. Little-endian:
//
//   8 bytes   "TVRLPTR\x1A"
//   uint32    version, 1
//   uint8     pointer width of the target scanned, 4 or 8
//   uint32    module count, 1 to kMaxChainModules
//             each: int32 byte count (1 to kMaxModuleNameBytes) and the name
//   uint32    chain count, at most kMaxChainFileChains
//             each: uint8 module index, uint8 depth (1 to 6), uint32 base
//             offset, then depth × uint32 offsets (each at most 0xFFFF)
//   uint32    CRC-32 of every byte before it
//
// A file is read whole or not at all: anything out of its range, a byte
// missing or left over, or a wrong checksum refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pointerscan/pointer_chain.h"

constexpr size_t kMaxChainModules = 255;
constexpr size_t kMaxModuleNameBytes = 255;
constexpr size_t kMaxChainFileChains = 1000000;

// False when the set cannot be written as a chain file (too many modules or
// chains, a name out of range, a chain out of range).
bool ChainFileBytes(const ChainSet& set, std::vector<uint8_t>& out);
// False, with out untouched, for anything but a whole, undamaged chain file.
bool ParseChainFile(std::span<const uint8_t> bytes, ChainSet& out);

// Through a temporary file renamed over path; false when it failed.
bool WriteChainFile(const std::string& path, const ChainSet& set);
bool ReadChainFile(const std::string& path, ChainSet& out);
