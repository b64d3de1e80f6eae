// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between the CP932 (Windows Shift-JIS) byte strings of the
// model and the UTF-8 text of the user interface and the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes that CP932 does not define are shown as U+FFFD; nothing is lost in
// the model, which keeps the original bytes.
std::string Cp932ToUtf8(std::string_view cp932);

// nullopt when the text holds a character that CP932 cannot encode.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// For fixed texts of the program, which are always encodable.
std::string Cp932(std::string_view utf8);

// True for a byte that starts a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Cuts text to at most maxBytes without splitting a two-byte character.
void CutCp932Bytes(std::string& text, size_t maxBytes);
