// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/value_text.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "platform/number_text.h"

namespace {

// Reads 64-bit integers and typed decimal numbers from text, and writes floating point values as
// text. The lenient readers never fail: ParseDecimalText64 saturates at a limit, and
// ParseHexText64 gives all ones on a bad character. The whole-text readers return nullopt for
// anything but a complete number. ParseDecimalNumber splits a decimal into a sign, a digit string
// and a power of ten. RoundingRangeOf and NearestValue rebuild text from that form and hand it to
// strtof or strtod under a chosen rounding mode, so the C library does the exact conversion.
// FormatFloatingPoint starts from printf's %e output to choose between a positional form and an
// exponent form.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Beyond this power of ten every value of a double is exceeded; past it a
// typed exponent only has to keep its sign.
constexpr int64_t kExponentLimit = 100000;
// Numbers with more than this many digits before the point lie beyond every
// finite double.
constexpr int64_t kHugeScale = 400;

// Parses with strto* under the given rounding mode.
template <typename T>
T ParseRounded(const std::string& text, int mode) {
  // The caller's rounding mode is saved here and put back afterwards, so that only this conversion
  // runs under mode.
  const int before = std::fegetround();
  std::fesetround(mode);
  T value;
  if constexpr (std::is_same_v<T, float>) {
    // No end pointer is asked for because the callers build the text themselves, in a form that
    // strto* reads in full.
    value = std::strtof(text.c_str(), nullptr);
  } else {
    value = std::strtod(text.c_str(), nullptr);
  }
  std::fesetround(before);
  return value;
}

// digits (a multiple of ten) plus five.
std::string PlusFive(std::string digits) {
  // The last character is a 0 because digits is a multiple of ten, so overwriting it adds five:
  // "1230" becomes "1235".
  digits.back() = '5';
  return digits;
}

// digits (a multiple of ten) less five, with a leading "-" when negative.
std::string MinusFive(const std::string& digits) {
  // Drops the units zero, subtracts one from the remaining tens and appends 5: "1230" gives tens
  // "123", then "122", then "1225".
  std::string tens = digits.substr(0, digits.size() - 1);
  // When every ten is zero the number is 0, and no digit is left to borrow from, so 0 - 5 is
  // written out directly.
  if (tens.find_first_not_of('0') == std::string::npos) return "-5";
  // Borrows from the right: trailing zeros turn into 9 until a nonzero digit is lowered. "1000"
  // gives tens "099" and the result "0995", and strtod ignores the leading zero.
  for (auto it = tens.rbegin(); it != tens.rend(); ++it) {
    if (*it != '0') {
      --*it;
      break;
    }
    *it = '9';
  }
  return tens + "5";
}

std::string Negated(const std::string& number) {
  return number.front() == '-' ? number.substr(1) : "-" + number;
}

}  // namespace

uint64_t ParseDecimalText64(std::string_view text, bool isSigned) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr uint64_t kTopBit = uint64_t{1} << 63;
  // A negative number may reach 2^63, whose negation is the bit pattern of INT64_MIN; unsigned
  // positive text may use the whole uint64 range.
  const uint64_t limit = negative ? kTopBit : isSigned ? kTopBit - 1 : UINT64_MAX;
  uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    uint64_t next;
    // Once a step overflows or passes limit, value is pinned to limit, and every later digit
    // pushes it past limit again, so it stays there.
    if (__builtin_mul_overflow(value, 10u, &next) ||
        __builtin_add_overflow(next, static_cast<uint64_t>(text[i] - '0'), &next) || next > limit) {
      next = limit;
    }
    value = next;
  }
  // The negation is done in unsigned arithmetic and so gives the two's complement: "-5" returns
  // 2^64 - 5. Text with no digits returns 0.
  return negative ? 0 - value : value;
}

uint64_t ParseHexText64(std::string_view text) {
  uint64_t value = 0;
  unsigned shift = 0;
  // Walking from the right makes shift count digits from the least significant one; empty text
  // gives 0.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    // An 'x' ends the reading, so in "0x1F" only "1F" is read.
    if (*it == 'x') break;
    const int digit = HexDigitValue(*it);
    if (digit < 0) return UINT64_MAX;
    // Digits past the sixteenth from the right are still checked but land beyond bit 63 and add
    // nothing: "1" followed by sixteen zeros reads as 0.
    if (shift < 64) value |= static_cast<uint64_t>(digit) << shift;
    shift += 4;
  }
  return value;
}

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<uint64_t> ParseWholeDecimal64(std::string_view text) {
  text = Trimmed(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  // A lone sign, or text that is only blanks, has no digits.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    // Any non-digit rejects the whole text, including an inner blank or a second sign, and so does
    // any step past 2^64 - 1.
    if (!IsDigit(c) || __builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<uint64_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  // -2^63 is the most negative value allowed: "-9223372036854775808" gives 2^63, while one more in
  // magnitude is rejected.
  if (negative && value > uint64_t{1} << 63) return std::nullopt;
  return negative ? 0 - value : value;
}

std::optional<uint64_t> ParseWholeHex64(std::string_view text) {
  text = Trimmed(text);
  // Requiring more than two characters keeps a bare "0x" from being stripped to nothing.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  // More than sixteen digits are rejected rather than cut, even when they are leading zeros.
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// Trace of "-12.5e1": the sign is negative, digits "125", one fraction digit and exponent 1, so
// the stored exponent is 0 and the value is -125.
std::optional<DecimalNumber> ParseDecimalNumber(std::string_view text) {
  size_t i = 0;
  const auto skipSpaces = [&] {
    while (i < text.size() && IsSpace(text[i])) ++i;
  };
  skipSpaces();
  DecimalNumber number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  int64_t fractionDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      number.digits += text[i];
      if (point) ++fractionDigits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A point with no digits, or empty text, is no number; ".5" and "5." are both accepted.
  if (number.digits.empty()) return std::nullopt;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    // An 'e' must be followed by at least one digit, after its optional sign.
    if (i >= text.size() || !IsDigit(text[i])) return std::nullopt;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Saturating at kExponentLimit keeps a long exponent from overflowing int64 while still
      // placing the value beyond every double.
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentLimit);
    }
    if (negativeExponent) exponent = -exponent;
  }
  skipSpaces();
  if (i != text.size()) return std::nullopt;
  // Leading zeros are dropped but at least one digit is kept: "000" becomes "0", and "007" becomes
  // "7".
  const size_t significant =
      std::min(number.digits.find_first_not_of('0'), number.digits.size() - 1);
  number.digits.erase(0, significant);
  number.exponent = exponent - fractionDigits;
  return number;
}

int64_t TypedDecimals(const DecimalNumber& number) {
  return std::max<int64_t>(0, -number.exponent);
}

template <typename T>
RoundingRange<T> RoundingRangeOf(const DecimalNumber& number) {
  // Counted in units of a tenth of the last typed decimal, the number is
  // digits followed by scale zeros and the range is that less and plus 5.
  const int64_t decimals = TypedDecimals(number);
  // Trace of "1.25": exponent -2, decimals 2, scale 1, scaled "1250", bounds "1245" and "1255"
  // with unit e-3, giving [1.245, 1.255). Scale is never below 1, so scaled always ends in a zero,
  // as PlusFive and MinusFive need.
  const int64_t scale = number.exponent + decimals + 1;
  // A scale above kHugeScale would also make the zero string very long.
  if (scale > kHugeScale) {
    constexpr T kInfinity = std::numeric_limits<T>::infinity();
    return {kInfinity, kInfinity};  // holds nothing
  }
  const std::string scaled = number.digits + std::string(static_cast<size_t>(scale), '0');
  std::string low = MinusFive(scaled);
  std::string high = PlusFive(scaled);
  // For a negative number the bounds swap and change sign: "-1.25" gives [-1.255, -1.245). For
  // "0", MinusFive gives "-5", so the range is [-0.5, 0.5).
  if (number.negative) {
    const std::string negatedHigh = "-" + high;
    high = Negated(low);
    low = negatedHigh;
  }
  // The bound strings count tenths of the last typed decimal, so the exponent -(decimals + 1)
  // turns them back into values; "3e2" gives "2995e-1" and "3005e-1".
  const std::string unit = "e-" + std::to_string(decimals + 1);
  // The first values at or above each bound: x >= bound and x < bound hold
  // exactly when they hold for these.
  return {ParseRounded<T>(low + unit, FE_UPWARD), ParseRounded<T>(high + unit, FE_UPWARD)};
}

template <typename T>
T NearestValue(const DecimalNumber& number) {
  // Clamping bounds the length of the exponent text; powers of ten this large lie far outside the
  // range of double.
  const int64_t exponent = std::clamp(number.exponent, -kExponentLimit, kExponentLimit);
  const std::string text =
      (number.negative ? "-" : "") + number.digits + "e" + std::to_string(exponent);
  // Round-to-nearest gives the representable value closest to the typed number.
  return ParseRounded<T>(text, FE_TONEAREST);
}

// The templates are defined only in this file, so the float and double versions are instantiated
// here for the callers.
template RoundingRange<float> RoundingRangeOf<float>(const DecimalNumber&);
template RoundingRange<double> RoundingRangeOf<double>(const DecimalNumber&);
template float NearestValue<float>(const DecimalNumber&);
template double NearestValue<double>(const DecimalNumber&);

std::string FormatFloatingPoint(double value, int significantDigits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // The rounded digits and the power of ten of the first one.
  char text[64];
  // %e with significantDigits - 1 decimals rounds to exactly significantDigits significant digits:
  // 1234.5678 at 7 digits prints "1.234568e+03".
  std::snprintf(text, sizeof text, "%.*e", significantDigits - 1, value);
  const std::string_view rounded = text;
  const size_t e = rounded.find('e');
  // The exponent belongs to the rounded value, so a value that rounds up to "1.000000e+01" is
  // placed as 10, not as 9.99….
  const int exponent = std::atoi(text + e + 1);
  // Outside these magnitudes %g prints the value; at this precision %g chooses the exponent form
  // for them and drops trailing zeros.
  if (exponent < -5 || exponent >= 15) {
    std::snprintf(text, sizeof text, "%.*g", significantDigits, value);
    return text;
  }
  std::string digits;
  for (char c : rounded.substr(0, e)) {
    if (IsDigit(c)) digits += c;
  }
  // Trailing zeros of the mantissa are dropped; the first digit of a nonzero value is never zero,
  // so the string never becomes empty.
  digits.erase(digits.find_last_not_of('0') + 1);
  std::string shown = value < 0 ? "-" : "";
  if (exponent < 0) {
    // Example: digits "15" at exponent -3 give two zeros after the point, so the result is
    // "0.0015".
    shown += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole = static_cast<size_t>(exponent) + 1;
    // Example: digits "12" at exponent 3 give 4 whole digits, so the result is "1200".
    if (digits.size() <= whole) {
      shown += digits + std::string(whole - digits.size(), '0');
    } else {
      // Example: digits "12345" at exponent 1 give "12.345".
      shown += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return shown;
}

std::string FormatFloat(float value) {
  return FormatFloatingPoint(value, std::numeric_limits<float>::digits10 + 1);
}

std::string FormatDouble(double value) {
  return FormatFloatingPoint(value, std::numeric_limits<double>::digits10);
}
