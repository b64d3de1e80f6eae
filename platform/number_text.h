// SPDX-License-Identifier: GPL-3.0-or-later
// How numbers typed by the user are read.
#pragma once

#include <cstdint>
#include <string_view>

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(char c);

// Hexadecimal text, read from its last character backwards: empty is 0,
// 0-9/A-F/a-f add their value times 16 to the power of their distance from
// the end (modulo 2^32, so only the last eight digits count), a lower-case
// "x" ends the reading with the value so far (so "0x1F" is 0x1F), and any
// other character makes the whole value 0xFFFFFFFF. Never refused.
uint32_t ParseHexText(std::string_view text);

// Decimal text read as atoi reads it: leading white space, an optional
// sign, then digits up to the first other character; no digits give 0.
// A number beyond the int32 range gives the nearest limit.
int32_t ParseDecimalText(std::string_view text);
