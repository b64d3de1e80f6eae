// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/hex_clipboard_text.h"

#include "platform/number_text.h"

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Three characters per byte, so the text is reserved once; for example, {0x0A, 0xFF} gives "0A FF
// ".
std::string HexCopyText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(3 * bytes.size());
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    text += ' ';
  }
  return text;
}

// The loop walks one position past the end so that the final token is closed just like one
// followed by a separator. For example, "0a FF 1" yields {0x0A, 0xFF} and stops at the one-digit
// token, and "0a G1" yields {0x0A}.
std::vector<uint8_t> ParseHexPasteText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<uint8_t> bytes;
  int digits = 0;
  int value = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool atEnd = i == text.size();
    if (atEnd || IsSeparator(text[i])) {
      if (digits == 2) bytes.push_back(static_cast<uint8_t>(value));
      if (digits != 0 && digits != 2) break;
      digits = 0;
      value = 0;
      continue;
    }
    const int digit = HexDigitValue(text[i]);
    // ++digits runs only for a valid digit, and a third digit stops the loop before value changes.
    if (digit < 0 || ++digits > 2) break;
    value = value * 16 + digit;
  }
  return bytes;
}
