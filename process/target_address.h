// SPDX-License-Identifier: GPL-3.0-or-later
// A place in a target's memory as Tavrel counts and shows it: an offset from
// the target's window base (see CAddressWindow), 64 bits wide. An address
// below 2^32 is shown with eight digits, exactly as a 32-bit address always
// was; a wider one with the digits it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TargetAddress = uint64_t;

// The most hexadecimal digits an address field takes.
inline constexpr int kAddressDigits = 16;

// "%08X" below 2^32, else "%X".
std::string AddressText(TargetAddress address);

// An address typed by the user, by the hexadecimal text rule of number
// fields, up to 64 bits: empty is 0, only the last sixteen digits count, a
// lower-case "x" ends the reading, and any other character makes the whole
// address 0xFFFFFFFF.
TargetAddress ParseAddressText(std::string_view text);
