// SPDX-License-Identifier: GPL-3.0-or-later
// What a text typed into the struct edit pane's value column writes, read
// by the member's basic type:
//
// - byte, BYTE, word, WORD, dword, DWORD (unsigned) and short, SHORT, long,
//   LONG, int (signed): a decimal number with an optional sign, or "0x" and
//   hexadecimal digits for the bits themselves; the value must fit the
//   type's range (a hexadecimal one its width);
// - float, double: a decimal floating-point number ("1.5", "-2", "1e3"),
//   finite and within the type's range;
// - char, CHAR: the text itself in CP932; a single element takes at most one
//   byte (nothing writes 0), an array at most its length, written with zeros
//   after the text up to the whole array.
//
// Spaces and tabs around a number are ignored. Values are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes that text (CP932) writes for a value of the basic type; false,
// with the message (UTF-8), when the text does not fit it. arrayLength is
// the element count of a char array shown as one text, 0 otherwise.
bool StructValueFromText(const std::string& typeName, std::string_view text, uint32_t arrayLength,
                         std::vector<uint8_t>& bytes, std::string& message);

// Whether the pane can take a typed value for the basic type.
bool IsEditableStructType(const std::string& typeName);
