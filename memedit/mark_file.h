// SPDX-License-Identifier: GPL-3.0-or-later
// The mark list file (".mrk"): "MARK", version 1, the number of marks, then
// per mark an address field (tag 1, length 4, the address) and a name field
// (tag 2, length 0 to 63, the name's CP932 bytes). Integers are 32-bit
// little-endian; nothing follows the last record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "memedit/mem_edit_state.h"

// Larger files are not read at all (some three million marks).
constexpr size_t kMaxMarkFileBytes = 256 << 20;

// Parses a mark file into marks; false when it is not one, breaks a rule or
// is cut short (marks is then unspecified). Bytes after the last record are
// not looked at.
bool ParseMarkFile(std::span<const uint8_t> bytes, std::vector<MarkEntry>& marks);

// Whether the file can hold the mark: its address field has 32 bits.
bool FitsMarkFile(const MarkEntry& mark);

// What is asked before marks are saved when some of them do not fit the
// file (UTF-8): which marks, and whether to save the others without them.
// Empty when every mark fits.
std::string UnstorableMarksQuestion(const std::vector<MarkEntry>& marks);

// The bytes of a mark file holding the marks that fit it, in their order;
// false when a name is longer than a file may hold.
bool MarkFileBytes(const std::vector<MarkEntry>& marks, std::vector<uint8_t>& out);

// The path a mark list is saved to: path itself when ".MRK" appears in it
// in any letter case (bytes after a byte of 0x80 or above keep their case),
// else path + ".mrk".
std::string MarkFilePath(const std::string& path);
