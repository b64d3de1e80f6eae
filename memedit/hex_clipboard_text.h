// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms of bytes on the clipboard: what the hex view's copy puts
// there and how its paste reads hexadecimal text back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "%02X " for every byte, the last one also followed by a space.
std::string HexCopyText(std::span<const uint8_t> bytes);

// The text up to its first zero byte, as tokens separated by space, tab,
// CR or LF, each exactly two hexadecimal
// digits in either case, one byte each. Reading stops at the first token of
// one digit or of three or more, and at the first character that is neither
// a digit nor a separator (the token in progress is then dropped); the
// bytes gathered before the stop are the result.
std::vector<uint8_t> ParseHexPasteText(std::string_view text);
