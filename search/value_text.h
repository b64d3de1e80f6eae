// SPDX-License-Identifier: GPL-3.0-or-later
// How the search reads typed values of its wider types (64-bit integers and
// floating point) and shows them: the 64-bit forms of the decimal and
// hexadecimal text rules, decimal numbers with a fraction or an exponent,
// the interval a typed decimal stands for, and the shown forms of floating
// point values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The decimal text rule at 64 bits: leading white space, an optional sign,
// digits up to the first other character, no digits give 0. Beyond the
// range the value stops at the nearest limit: of int64 for isSigned, else
// of uint64 for positive numbers and of -2^63 for negative ones.
uint64_t ParseDecimalText64(std::string_view text, bool isSigned);
// The hex text rule at 64 bits: only the last sixteen digits count, a
// lower-case "x" ends the reading, any other character gives all ones.
uint64_t ParseHexText64(std::string_view text);

// Whole texts of 64-bit integers, blanks around allowed, nullopt for
// anything else: decimal from -2^63 to 2^64-1 (negative numbers as their
// two's complement), and hexadecimal of 1 to 16 digits after an optional 0x.
std::optional<uint64_t> ParseWholeDecimal64(std::string_view text);
std::optional<uint64_t> ParseWholeHex64(std::string_view text);

// A decimal number as typed: "-12.5", "3e2", " .5 ". Blanks may stand
// around it; anything else makes it no number.
struct DecimalNumber {
  bool negative = false;
  std::string digits;    // the significant digits, without a point
  int64_t exponent = 0;  // value = digits * 10^exponent
};
std::optional<DecimalNumber> ParseDecimalNumber(std::string_view text);

// The decimals the number was typed with: digits after the point, less the
// exponent; never below 0 ("100" and "3e2" have none, "1.25e1" has one).
int64_t TypedDecimals(const DecimalNumber& number);

// The values of T that round to the typed number at its typed decimals:
// low <= x < high. Exact: the bounds are the first values of T at or above
// the number less and plus half a unit of its last decimal.
template <typename T>
struct RoundingRange {
  T low;
  T high;
  bool Holds(T x) const { return x >= low && x < high; }  // NaN never
};
template <typename T>
RoundingRange<T> RoundingRangeOf(const DecimalNumber& number);

// The value of T nearest to the number; an infinity beyond T's range.
template <typename T>
T NearestValue(const DecimalNumber& number);

// Shown with at most significantDigits significant digits, positional for
// ordinary magnitudes (1e-5 <= |x| < 1e15), with an exponent otherwise;
// "nan", "inf" and "-inf" for the special values.
std::string FormatFloatingPoint(double value, int significantDigits);
// 7 significant digits for float, 15 for double.
std::string FormatFloat(float value);
std::string FormatDouble(double value);
