// SPDX-License-Identifier: GPL-3.0-or-later
#include "memedit/struct_value_input.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Width and signedness of each integer basic type. char, float and double are handled outside this
// table.
struct IntegerType {
  const char* name;
  int bytes;
  bool isSigned;
};

constexpr IntegerType kIntegerTypes[] = {
    {"byte", 1, false},  {"BYTE", 1, false},  {"word", 2, false}, {"WORD", 2, false},
    {"dword", 4, false}, {"DWORD", 4, false}, {"short", 2, true}, {"SHORT", 2, true},
    {"long", 4, true},   {"LONG", 4, true},   {"int", 4, true},
};

const IntegerType* FindIntegerType(const std::string& name) {
  for (const IntegerType& type : kIntegerTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

bool IsText(const std::string& name) {
  return name == "char" || name == "CHAR";
}

// Only spaces and tabs are stripped, and only numbers are trimmed; text values keep their spaces.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Writes the least significant byte first whatever the host order is: 0x1234 with count 2 gives 34
// 12.
void AppendLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A decimal number with an optional sign, or 0x and hexadecimal digits.
bool ReadInteger(std::string_view text, bool& negative, bool& hex, uint64_t& magnitude) {
  // "+0x10" is accepted but "-0x10" is refused. "0x" alone is parsed as decimal and fails on the
  // x. A second sign, stray characters or a magnitude beyond uint64_t also fail.
  negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) {
    if (negative) return false;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  return error == std::errc() && end == text.data() + text.size();
}

// Bits are at most 32, so the shifts stay defined. A hexadecimal value is taken as a raw bit
// pattern up to widthMax, so short accepts 0xFFFF. A decimal value is checked against the signed
// or unsigned range instead.
bool IntegerBytes(const IntegerType& type, std::string_view text, std::vector<uint8_t>& bytes,
                  std::string& message) {
  const int bits = 8 * type.bytes;
  const uint64_t widthMax = (uint64_t{1} << bits) - 1;
  const int64_t lowest = type.isSigned ? -(int64_t{1} << (bits - 1)) : 0;
  const int64_t highest =
      type.isSigned ? (int64_t{1} << (bits - 1)) - 1 : static_cast<int64_t>(widthMax);
  bool negative = false;
  bool hex = false;
  uint64_t magnitude = 0;
  bool fits = ReadInteger(text, negative, hex, magnitude);
  uint64_t pattern = 0;
  if (fits && hex) {
    fits = magnitude <= widthMax;
    pattern = magnitude;
  } else if (fits) {
    const bool inRange = negative ? magnitude <= static_cast<uint64_t>(-lowest)
                                  : magnitude <= static_cast<uint64_t>(highest);
    fits = inRange;
    // Negative values become two's complement within the width: -2 as short gives (~2 + 1) &
    // 0xFFFF = 0xFFFE.
    pattern = negative ? (~magnitude + 1) & widthMax : magnitude;
  }
  if (!fits) {
    char range[128];
    // For short the range reads "-32768～32767、または 0x0～0xFFFF"; for byte it reads "0～255、または
    // 0x0～0xFF".
    std::snprintf(range, sizeof range, "%lld～%lld、または 0x0～0x%llX",
                  static_cast<long long>(lowest), static_cast<long long>(highest),
                  static_cast<unsigned long long>(widthMax));
    message = "「" + std::string(text) + "」は " + type.name + " の値になりません(" + range + ")。";
    return false;
  }
  AppendLittleEndian(bytes, pattern, type.bytes);
  return true;
}

bool FloatingBytes(const std::string& typeName, std::string_view text, std::vector<uint8_t>& bytes,
                   std::string& message) {
  std::string_view digits = text;
  // The '+' is removed because from_chars does not accept it. "inf" and "nan" parse but are
  // refused by the isfinite check.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  bool fits = !digits.empty();
  if (fits) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::general);
    fits = error == std::errc() && end == digits.data() + digits.size() && std::isfinite(value);
  }
  if (fits && typeName == "float") {
    // A value finite as double can overflow float: 1e39 is refused for float but accepted for
    // double.
    fits = std::isfinite(static_cast<float>(value));
  }
  if (!fits) {
    message =
        "「" + std::string(text) + "」は " + typeName + " の値になりません(例: 1.5、-2、1e3)。";
    return false;
  }
  // The IEEE bits are copied out and written least significant byte first.
  if (typeName == "float") {
    const float single = static_cast<float>(value);
    uint32_t raw = 0;
    std::memcpy(&raw, &single, sizeof raw);
    AppendLittleEndian(bytes, raw, 4);
  } else {
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    AppendLittleEndian(bytes, raw, 8);
  }
  return true;
}

}  // namespace

// Accepts the same type names that StructValueFromText can convert.
bool IsEditableStructType(const std::string& typeName) {
  return FindIntegerType(typeName) != nullptr || IsText(typeName) || typeName == "float" ||
         typeName == "double";
}

// bytes is cleared first, so a failure leaves it empty. Text is stored unchanged and padded with
// zeros to the array length. For char name[4], "abc" gives 61 62 63 00, while "abcd" fills all
// four bytes with no terminator. A count of 0 or 1 allows one byte, and an embedded NUL is refused
// with the too-long message.
bool StructValueFromText(const std::string& typeName, std::string_view text, uint32_t arrayLength,
                         std::vector<uint8_t>& bytes, std::string& message) {
  bytes.clear();
  if (IsText(typeName)) {
    const size_t length = arrayLength > 1 ? arrayLength : 1;
    if (text.size() > length || text.find('\0') != std::string_view::npos) {
      message = "文字列が長すぎます(" + std::to_string(length) + " バイトまで)。";
      return false;
    }
    bytes.assign(text.begin(), text.end());
    bytes.resize(length, 0);
    return true;
  }
  if (const IntegerType* type = FindIntegerType(typeName))
    return IntegerBytes(*type, Trimmed(text), bytes, message);
  if (typeName == "float" || typeName == "double")
    return FloatingBytes(typeName, Trimmed(text), bytes, message);
  message = "型「" + typeName + "」の値は入力できません。";
  return false;
}
