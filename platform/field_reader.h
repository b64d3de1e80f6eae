// SPDX-License-Identifier: GPL-3.0-or-later
// Reads what the user typed into the fields of the editor's dialogs: text as
// CP932 bytes within a buffer's size, hexadecimal and decimal numbers, and
// variable numbers with their range check. Input is the UTF-8 text of the
// widget. The first failed read keeps its message and every later read
// gives 0 or "", so a dialog reads its fields in order and checks once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Messages of refused fields (UTF-8).
inline constexpr char kMsgVariableRange[] = "指定できる変数は0から255までです。";
inline constexpr char kMsgVariableRangeShort[] = "指定できる変数は0～255です。";
inline constexpr char kMsgSizeNotPositive[] = "サイズを０以上にしてください。";
inline constexpr char kMsgNoFileName[] = "ファイル名を指定してください。";

// Sizes of the buffers fields are read into, the terminating NUL included.
constexpr size_t kNumberBufferSize = 32;
constexpr size_t kNameBufferSize = 64;
constexpr size_t kPathBufferSize = 260;
constexpr size_t kUnlimitedBufferSize = SIZE_MAX;

constexpr int32_t kLastVariable = 255;

class CFieldReader {
 public:
  // CP932 bytes, cut to bufferSize - 1 bytes without splitting a character.
  std::string Text(std::string_view utf8, size_t bufferSize);
  // As Text, refused with emptyMessage when nothing was typed.
  std::string NonEmptyText(std::string_view utf8, size_t bufferSize, const char* emptyMessage);
  // By the hex text rule: never refused.
  int32_t Hex(std::string_view utf8, size_t bufferSize = kNumberBufferSize);
  // By the decimal text rule: never refused.
  int32_t Decimal(std::string_view utf8, size_t bufferSize = kNumberBufferSize);
  // A decimal variable number, refused with rangeMessage outside 0 to 255.
  int32_t Variable(std::string_view utf8, const char* rangeMessage,
                   size_t bufferSize = kNumberBufferSize);
  // The value of an assignment or condition operand of the given kind.
  int32_t Operand(uint8_t operandKind, std::string_view utf8);

  // Refuses the fields with a message of the caller's (UTF-8).
  void Refuse(std::string message) { Fail(std::move(message)); }

  bool Failed() const { return failed_; }
  const std::string& Message() const { return message_; }  // UTF-8

 private:
  bool Fail(std::string message);

  bool failed_ = false;
  std::string message_;
};

// Cuts CP932 text to at most maxBytes bytes, never inside a two-byte character.
std::string CutCp932(std::string_view cp932, size_t maxBytes);

// The message for text that CP932 cannot hold, naming the first such character.
std::string UnencodableMessage(std::string_view utf8);

// The texts fields show: "%08X", "%X" and "%d".
std::string FormatHex8(int32_t value);
std::string FormatHex(int32_t value);
std::string FormatDecimal(int32_t value);
// An operand's value as its kind shows it: hexadecimal kinds as "%08X".
std::string FormatOperand(uint8_t operandKind, int32_t value);
