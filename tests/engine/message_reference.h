// SPDX-License-Identifier: GPL-3.0-or-later
// The message expansion written the plain way: after each substitution the
// whole text is rebuilt and scanned again from its start. Slow on long
// texts, but easy to check by eye against the rules; the tests and the fuzz
// target compare ExpandMessage with it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/message_format.h"
#include "engine/run_context.h"
#include "platform/text_codec.h"

namespace message_reference {

struct Marker {
  char type = 0;  // '@', '#' or '$'
  int variable = 0;
  size_t length = 0;  // the marker character and its digits
};

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

inline std::optional<Marker> MarkerAt(const std::string& text, size_t pos) {
  const char type = text[pos];
  if (type != '@' && type != '#' && type != '$') return std::nullopt;
  int value = 0;
  size_t digits = 0;
  while (digits < 3 && pos + 1 + digits < text.size() && IsDigit(text[pos + 1 + digits])) {
    value = value * 10 + (text[pos + 1 + digits] - '0');
    ++digits;
  }
  if (digits == 0 || value >= kVariableCount) return std::nullopt;
  return Marker{type, value, 1 + digits};
}

// What the formatting pass makes of text around a substitution: a doubled
// percent sign becomes one; any other percent sign has no argument to
// consume and is left as it stands.
inline std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

inline std::optional<std::string> MarkerText(const Marker& marker, const int32_t* variables,
                                             const TargetStringReader& readString) {
  const int32_t value = variables[marker.variable];
  if (marker.type == '@') return std::to_string(value);
  if (marker.type == '#') {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return std::string(buffer);
  }
  std::string read;
  if (!readString(static_cast<uint32_t>(value), read)) return std::nullopt;
  return read;
}

inline std::optional<std::string> ReferenceExpandMessage(std::string_view text,
                                                         const int32_t* variables,
                                                         const TargetStringReader& readString) {
  std::string work(text);
  CutCp932Bytes(work, kMaxMessageBytes);
  // Markers are taken from this index on: after a substitution the scan
  // starts again at the second character.
  size_t firstMarker = 0;
  int substitutions = 0;
  size_t pos = 0;
  while (pos < work.size() && substitutions < kMaxMessageSubstitutions) {
    // The trail byte of a two-byte character may be '@'; it is no marker.
    if (IsCp932LeadByte(static_cast<unsigned char>(work[pos]))) {
      pos += 2;
      continue;
    }
    const std::optional<Marker> marker = pos >= firstMarker ? MarkerAt(work, pos) : std::nullopt;
    if (!marker) {
      ++pos;
      continue;
    }
    std::optional<std::string> substitute = MarkerText(*marker, variables, readString);
    if (!substitute) return std::nullopt;
    work = Unescape(std::string_view(work).substr(0, pos)) + *substitute +
           Unescape(std::string_view(work).substr(pos + marker->length));
    CutCp932Bytes(work, kMaxMessageBytes);
    ++substitutions;
    pos = 0;
    firstMarker = 1;
  }
  return work;
}

}  // namespace message_reference
