// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/field_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/code_line.h"
#include "platform/number_text.h"
#include "platform/text_codec.h"

namespace {

bool IsHexOperand(uint8_t operandKind) {
  return operandKind == LiteralHex || operandKind == Address;
}

// Bytes in the UTF-8 sequence this byte starts, e.g. 0xE3 gives 3; a continuation byte or one
// above 0xF7 counts as 1, so a scan over invalid text still advances.
size_t Utf8CharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Sixteen bytes hold each result: "%d" of INT32_MIN is 11 characters and "%08X" or "%X" at most 8,
// plus the NUL.
std::string Format(const char* format, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string CutCp932(std::string_view cp932, size_t maxBytes) {
  std::string cut(cp932);
  CutCp932Bytes(cut, maxBytes);
  return cut;
}

std::string UnencodableMessage(std::string_view utf8) {
  std::string_view culprit = utf8;
  // Converts one character at a time so the message names the first one CP932 refuses; min keeps a
  // sequence cut short at the end within the text. If no single character fails, the whole text is
  // named.
  for (size_t at = 0; at < utf8.size();) {
    size_t length =
        std::min(Utf8CharLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    std::string_view character = utf8.substr(at, length);
    if (!Utf8ToCp932(character)) {
      culprit = character;
      break;
    }
    at += length;
  }
  return "「" + std::string(culprit) + "」はShift_JIS(CP932)で表せない文字なので使えません。";
}

bool CFieldReader::Fail(std::string message) {
  // Only the first failure's message is kept, so a dialog shows the earliest refused field.
  if (!failed_) message_ = std::move(message);
  failed_ = true;
  return false;
}

std::string CFieldReader::Text(std::string_view utf8, size_t bufferSize) {
  if (failed_) return {};
  std::optional<std::string> cp932 = Utf8ToCp932(utf8);
  if (!cp932) {
    Fail(UnencodableMessage(utf8));
    return {};
  }
  // One byte is left for the buffer's NUL: with kNameBufferSize (64) at most 63 bytes remain,
  // fewer when a two-byte character would straddle the cut.
  return CutCp932(*cp932, bufferSize - 1);
}

std::string CFieldReader::NonEmptyText(std::string_view utf8, size_t bufferSize,
                                       const char* emptyMessage) {
  std::string text = Text(utf8, bufferSize);
  if (!failed_ && text.empty()) Fail(emptyMessage);
  return text;
}

int32_t CFieldReader::Hex(std::string_view utf8, size_t bufferSize) {
  std::string text = Text(utf8, bufferSize);
  // Text such as "zz" parses to 0xFFFFFFFF, returned here as -1.
  return failed_ ? 0 : static_cast<int32_t>(ParseHexText(text));
}

int32_t CFieldReader::Decimal(std::string_view utf8, size_t bufferSize) {
  std::string text = Text(utf8, bufferSize);
  return failed_ ? 0 : ParseDecimalText(text);
}

int32_t CFieldReader::Variable(std::string_view utf8, const char* rangeMessage, size_t bufferSize) {
  int32_t value = Decimal(utf8, bufferSize);
  if (failed_) return 0;
  // Decimal reading never refuses, so "abc" gives 0 and passes; only values such as -1 or 256 are
  // refused.
  if (value < 0 || value > kLastVariable) {
    Fail(rangeMessage);
    return 0;
  }
  return value;
}

int32_t CFieldReader::Operand(uint8_t operandKind, std::string_view utf8) {
  if (IsHexOperand(operandKind)) return Hex(utf8);
  if (operandKind == LiteralDec) return Decimal(utf8);
  return Variable(utf8, kMsgVariableRange);
}

std::string FormatHex8(int32_t value) {
  return Format("%08X", value);
}
std::string FormatHex(int32_t value) {
  return Format("%X", value);
}
std::string FormatDecimal(int32_t value) {
  return Format("%d", value);
}

std::string FormatOperand(uint8_t operandKind, int32_t value) {
  return IsHexOperand(operandKind) ? FormatHex8(value) : FormatDecimal(value);
}
